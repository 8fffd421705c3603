// The pattern's picture corners, found back from the pattern seen through a homography
// with blur and noise, must land where the homography puts the true corners.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "camera/MarkerFinder.h"
#include "camera/SitePattern.h"
#include "camera/TestPattern.h"
#include "support/Must.h"

using namespace trevok;
using namespace trevok::camera;

namespace {

cv::Point2d Apply(const cv::Mat& h, cv::Point2d p) {
    std::vector<cv::Point2d> in{p}, out;
    cv::perspectiveTransform(in, out, h);
    return out[0];
}

struct ViewCase {
    const char* name;
    cv::Size pattern;
    std::array<cv::Point2f, 4> quad;  // where the picture's corners land in a 1280 x 720 view
    double noise;
    double tolerancePx;
    double markerShare = kOneBoxMarkerShare;
};

class PatternView : public ::testing::TestWithParam<ViewCase> {};

TEST_P(PatternView, CornersFoundBackToAFractionOfAPixel) {
    const ViewCase& c = GetParam();
    cv::Mat pattern = Must(MakeTestPattern(c.pattern, 0, c.markerShare));
    // A lens smooths what the sensor samples; without it the picture aliases onto the
    // pixel grid and no finder can be exact.
    const double scale = cv::norm(c.quad[1] - c.quad[0]) / c.pattern.width;
    cv::GaussianBlur(pattern, pattern, cv::Size(0, 0), 0.5 / scale);
    // Pixel centres on integers: the picture spans -0.5 .. size - 0.5.
    const std::array<cv::Point2f, 4> corners{
        cv::Point2f(-0.5f, -0.5f), cv::Point2f(c.pattern.width - 0.5f, -0.5f),
        cv::Point2f(c.pattern.width - 0.5f, c.pattern.height - 0.5f),
        cv::Point2f(-0.5f, c.pattern.height - 0.5f)};
    const cv::Mat h = cv::getPerspectiveTransform(corners.data(), c.quad.data());
    cv::Mat view;
    cv::warpPerspective(pattern, view, h, cv::Size(1280, 720), cv::INTER_LINEAR,
                        cv::BORDER_CONSTANT, cv::Scalar(30));
    cv::GaussianBlur(view, view, cv::Size(0, 0), 0.7);
    cv::Mat noise(view.size(), CV_16S);
    cv::RNG rng(7);
    rng.fill(noise, cv::RNG::NORMAL, 0, c.noise);
    cv::Mat noisy;
    view.convertTo(noisy, CV_16S);
    noisy += noise;
    noisy.convertTo(view, CV_8U);

    const TPatternLayout layout = PatternLayout(c.pattern, c.markerShare);
    const auto found = TMarkerFinder(layout.inset / static_cast<double>(layout.side)).Find(view);
    ASSERT_EQ(found.size(), 2u);
    for (const TFoundMarker& m : found) {
        const bool left = m.sighting.corner == align::Corner::TopLeft;
        EXPECT_EQ(m.id, left ? kTopLeftMarker : kTopRightMarker);
        const cv::Point2d truth =
            Apply(h, left ? cv::Point2d(-0.5, -0.5) : cv::Point2d(c.pattern.width - 0.5, -0.5));
        EXPECT_NEAR(m.sighting.at.x, truth.x, c.tolerancePx) << (left ? "top-left" : "top-right");
        EXPECT_NEAR(m.sighting.at.y, truth.y, c.tolerancePx) << (left ? "top-left" : "top-right");
    }
}

// clang-format off
const ViewCase kViews[] = {
    ViewCase{"straight", {1920, 1080},
             {{{100, 80}, {1180, 80}, {1180, 687.5f}, {100, 687.5f}}}, 0, 0.1},
    ViewCase{"skewed_and_noisy", {1920, 1080},
             {{{212.3f, 131.7f}, {801.9f, 150.2f}, {790.4f, 488.8f}, {230.1f, 470.6f}}}, 2, 0.2},
    ViewCase{"small_in_view_4x3_source", {1024, 768},
             {{{640.2f, 400.4f}, {960.6f, 390.9f}, {965.1f, 632.3f}, {645.7f, 640.2f}}}, 2, 0.25},
    // One output of a wall of sixteen, as its site's camera sees it: a fifth of the side
    // would leave its markers' cells 3 pixels wide.
    ViewCase{"one_picture_of_a_wide_wall", {1920, 1080},
             {{{300.4f, 200.2f}, {492.7f, 201.9f}, {491.9f, 310.1f}, {299.6f, 308.3f}}}, 2, 0.1,
             0.37}};
INSTANTIATE_TEST_SUITE_P(Views, PatternView, ::testing::ValuesIn(kViews),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(Pattern, MarkersSitInsideTheOverscanAndTheSizeIsChecked) {
    const cv::Size size(1920, 1080);
    const TPatternLayout l = PatternLayout(size);
    // 5 % overscan on each edge must leave the markers whole.
    EXPECT_GE(l.inset, size.height * 5 / 100);
    EXPECT_EQ(l.inset * 10, l.side * 3);  // the finder relies on the exact ratio
    const cv::Mat p = Must(MakeTestPattern(size));
    EXPECT_EQ(p.size(), size);
    EXPECT_EQ(p.type(), CV_8UC1);
    EXPECT_EQ(Must(MakeTestPattern(cv::Size(160, 90))).size(), cv::Size(160, 90));
    for (const cv::Size refused : {cv::Size(100, 50), cv::Size(159, 90), cv::Size(160, 89),
                                   cv::Size(16385, 1080), cv::Size(1920, 16385)}) {
        const TResult<cv::Mat> r = MakeTestPattern(refused);
        ASSERT_FALSE(r) << refused;
        EXPECT_EQ(r.Error().kind, TErrorKind::Invalid);
        EXPECT_EQ(r.Error().text, "pattern size must be from 160 x 90 to 16384 x 16384");
    }
    EXPECT_EQ(TMarkerFinder(0.3).Find(cv::Mat(720, 1280, CV_8UC1, cv::Scalar(128))).size(), 0u);
}

// A wall seen from afar gets larger markers; a wall that fills the camera's picture as one
// box's outputs do keeps the one-box size.
TEST(Pattern, ASitesMarkersAreSizedForItsCamera) {
    auto site = [](int columns, int rows) {
        TSite s;
        for (int b = 0; b < columns * rows / 4; ++b) {
            TSiteBox box;
            box.name = std::string(1, char('a' + b));
            for (int o = 1; o <= 4; ++o) {
                const int at = b * 4 + o - 1;
                box.wall[o] = {at % columns * 1920, at / columns * 1080, 1920, 1080};
            }
            s.boxes.push_back(box);
        }
        return s;
    };
    const TSite wide = site(8, 2), small = site(2, 2);
    // 8 x 2 pictures across 80 % of 1920 pixels: a picture 192 pixels wide, a marker of 40
    // pixels a fifth of it, 0.37 of a 1080-line picture.
    EXPECT_NEAR(SiteMarkerShare(wide, 1, 1920, 1080), 40.0 / (0.1 * 1080), 0.01);
    EXPECT_EQ(SiteMarkerShare(small, 0, 1920, 1080), kOneBoxMarkerShare);
    // The camera's wall corners say how large the wall is seen: half as large, larger
    // markers, up to two fifths.
    TSite near = wide, far = wide;
    TSiteCamera camera;
    camera.wallCorners = std::array<TSiteCameraPoint, 4>{
        TSiteCameraPoint{0, 0, 100, 100}, {0, 0, 1636, 100}, {0, 0, 1636, 316}, {0, 0, 100, 316}};
    SetSiteCamera(near, camera);
    EXPECT_NEAR(SiteMarkerShare(near, 0, 1920, 1080), 40.0 / (0.1 * 1080), 0.01);
    (*camera.wallCorners)[1].cameraX = 868;
    SetSiteCamera(far, camera);
    EXPECT_EQ(SiteMarkerShare(far, 0, 1920, 1080), 0.4);
    // Nothing to size it by: the one-box size.
    TSite unplaced = wide;
    unplaced.boxes[2].wall.clear();
    EXPECT_EQ(SiteMarkerShare(unplaced, 2, 1920, 1080), kOneBoxMarkerShare);
    EXPECT_EQ(SiteMarkerShare(wide, 9, 1920, 1080), kOneBoxMarkerShare);
    // The layout keeps whole cells and the exact inset ratio the finder relies on.
    const TPatternLayout l = PatternLayout({1920, 1080}, SiteMarkerShare(wide, 0, 1920, 1080));
    EXPECT_EQ(l.side % 6, 0);
    EXPECT_EQ(l.inset * 10, l.side * 3);
    EXPECT_GT(l.side, PatternLayout({1920, 1080}).side);
}

// Boxes of a wall in one camera picture: each box's markers say the box, a finder for fewer
// boxes does not report the others, and a box beyond the markers has no pattern.
TEST(Pattern, EachBoxOfASiteShowsMarkersOfItsOwn) {
    const cv::Size size(1920, 1080);
    const std::vector<int> boxes{0, 3, 24};
    // The boxes' patterns side by side, each at a third of its size, as a camera sees a row.
    cv::Mat view(480, 1920, CV_8UC1, cv::Scalar(20));
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        cv::Mat small;
        cv::resize(Must(MakeTestPattern(size, boxes[i])), small, cv::Size(600, 338), 0, 0,
                   cv::INTER_AREA);
        small.copyTo(view(cv::Rect(20 + static_cast<int>(i) * 640, 60, 600, 338)));
    }
    cv::GaussianBlur(view, view, cv::Size(0, 0), 0.7);

    auto seen = [&](int finderBoxes) {
        std::vector<std::pair<int, int>> out;  // box, corner
        for (const TFoundMarker& m : TMarkerFinder(0.3, finderBoxes).Find(view)) {
            EXPECT_EQ(m.id, 2 * m.sighting.box + static_cast<int>(m.sighting.corner));
            out.emplace_back(m.sighting.box, static_cast<int>(m.sighting.corner));
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(seen(25),
              (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {3, 0}, {3, 1}, {24, 0}, {24, 1}}));
    // The one-box finder sees today's pattern only.
    EXPECT_EQ(seen(1), (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}}));
    EXPECT_EQ(seen(4), (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {3, 0}, {3, 1}}));
    for (const auto& [box, says] : {std::pair{25, "the markers cover boxes 1 to 25, not box 26"},
                                    std::pair{-1, "the markers cover boxes 1 to 25, not box 0"}}) {
        const TResult<cv::Mat> r = MakeTestPattern(size, box);
        ASSERT_FALSE(r) << box;
        EXPECT_EQ(r.Error().kind, TErrorKind::Invalid);
        EXPECT_EQ(r.Error().text, says);
    }
}

TEST(SitePattern, ABoxIsFoundByNameAndTheTwentySixthHasNoMarkers) {
    TSite site;
    for (int k = 0; k < 27; ++k) {
        TSiteBox box;
        box.name = "box " + std::to_string(k + 1);
        site.boxes.push_back(box);
    }
    const TResult<int> third = SiteMarkerBox(site, "box 3");
    ASSERT_TRUE(third.Ok());
    EXPECT_EQ(*third, 2);
    const TResult<int> last = SiteMarkerBox(site, "box 25");
    ASSERT_TRUE(last.Ok());
    EXPECT_EQ(*last, 24);
    for (const char* beyond : {"box 26", "box 27"}) {
        const TResult<int> r = SiteMarkerBox(site, beyond);
        ASSERT_FALSE(r.Ok()) << beyond;
        EXPECT_NE(r.Error().text.find("\"box 26\" (the 26th)"), std::string::npos)
            << r.Error().text;
    }
    const TResult<int> missing = SiteMarkerBox(site, "hall");
    ASSERT_FALSE(missing.Ok());
    EXPECT_NE(missing.Error().text.find("\"hall\""), std::string::npos);
    EXPECT_FALSE(SiteFitsMarkers(site).Ok());
    site.boxes.resize(25);
    EXPECT_TRUE(SiteFitsMarkers(site).Ok());
}

}  // namespace
