// The pattern's picture corners, found back from the pattern seen through a homography
// with blur and noise, must land where the homography puts the true corners.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "camera/MarkerFinder.h"
#include "camera/TestPattern.h"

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
};

class PatternView : public ::testing::TestWithParam<ViewCase> {};

TEST_P(PatternView, CornersFoundBackToAFractionOfAPixel) {
    const ViewCase& c = GetParam();
    cv::Mat pattern = MakeTestPattern(c.pattern);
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

    const auto found = TMarkerFinder(PatternLayout(c.pattern).inset /
                                     static_cast<double>(PatternLayout(c.pattern).side))
                           .Find(view);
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
             {{{640.2f, 400.4f}, {960.6f, 390.9f}, {965.1f, 632.3f}, {645.7f, 640.2f}}}, 2, 0.25}};
INSTANTIATE_TEST_SUITE_P(Views, PatternView, ::testing::ValuesIn(kViews),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(Pattern, MarkersSitInsideTheOverscanAndTheSizeIsChecked) {
    const cv::Size size(1920, 1080);
    const TPatternLayout l = PatternLayout(size);
    // 5 % overscan on each edge must leave the markers whole.
    EXPECT_GE(l.inset, size.height * 5 / 100);
    EXPECT_EQ(l.inset * 10, l.side * 3);  // the finder relies on the exact ratio
    const cv::Mat p = MakeTestPattern(size);
    EXPECT_EQ(p.size(), size);
    EXPECT_EQ(p.type(), CV_8UC1);
    EXPECT_THROW(MakeTestPattern(cv::Size(100, 50)), std::invalid_argument);
    EXPECT_EQ(TMarkerFinder(0.3).Find(cv::Mat(720, 1280, CV_8UC1, cv::Scalar(128))).size(), 0u);
}

}  // namespace
