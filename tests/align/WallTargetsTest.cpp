// The wall's view in the camera: homographies through point pairs, the site's camera member,
// and the fit to where the pictures stand.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdexcept>

#include <cmath>
#include <random>

#include "align/WallTargets.h"
#include "files/SiteFile.h"
#include "support/Must.h"

using namespace trevok;
using namespace trevok::align;
using ::testing::HasSubstr;

namespace {

// A view of a wall 7680 x 2160 from a little to the side.
const THomography kView{{0.19, 0.012, 180, -0.006, 0.2, 330, 0.000004, -0.000012, 1}};

// A homography has eight unknowns and each pair gives two equations: four pairs fix it exactly,
// while the eight noisy ones give sixteen equations and can only be fitted. Hence the tolerance of
// 1e-6 for the first set and half a camera pixel for the second.
TEST(WallHomography, FourPointsGiveTheViewExactlyAndManyNoisyOnesFitIt) {
    const std::vector<TPoint> wall{{0, 0},       {7680, 0}, {7680, 2160}, {0, 2160},
                                   {1920, 1080}, {5760, 0}, {3840, 2160}, {960, 540}};
    std::vector<TPointPair> four, many;
    // A fixed seed, so the noise and with it the outcome repeat from run to run.
    std::mt19937 rng(3);
    std::normal_distribution<double> noise(0, 0.3);
    for (std::size_t i = 0; i < wall.size(); ++i) {
        const TPoint seen = kView.Apply(wall[i]);
        // The first four wall points are the outer corners, no three on one line. They go in
        // without noise; the same corners enter the other set with it.
        if (i < 4) four.push_back({wall[i], seen});
        many.push_back({wall[i], {seen.x + noise(rng), seen.y + noise(rng)}});
    }
    for (const auto& [pairs, tolerance] : {std::pair{four, 1e-6}, std::pair{many, 0.5}}) {
        const auto h = FitHomography(pairs);
        ASSERT_TRUE(h.has_value());
        // None of these points was used for the fit, so they show that the view holds between the
        // given pairs too.
        for (const TPoint p : {TPoint{3000, 700}, TPoint{7000, 2000}, TPoint{100, 1500}}) {
            const TPoint want = kView.Apply(p), got = h->Apply(p);
            EXPECT_NEAR(got.x, want.x, tolerance);
            EXPECT_NEAR(got.y, want.y, tolerance);
        }
        // Compares the fit with its own inverse and not with kView, so the tight tolerance holds
        // for the noisy set as well.
        const TPoint back = h->Inverse()->Apply(h->Apply({1234, 567}));
        EXPECT_NEAR(back.x, 1234, 1e-6);
        EXPECT_NEAR(back.y, 567, 1e-6);
    }
    // Three of four on one line fix nothing; neither do three points.
    EXPECT_FALSE(
        FitHomography({{{0, 0}, {1, 1}}, {{1, 0}, {2, 1}}, {{2, 0}, {3, 1}}, {{0, 1}, {1, 2}}}));
    EXPECT_FALSE(FitHomography({four.begin(), four.begin() + 3}));
}

// Points on one line leave a homography open, but a similarity has only four unknowns: a, b and
// the shift. It takes (x, y) to (a*x - b*y + 100, b*x + a*y + 300), so the row alone also settles
// what lies below it.
TEST(WallHomography, OneRowOfPicturesFitsASimilarityAlongTheRow) {
    // Top corners of four outputs in a row, seen turned by 2 degrees and scaled by 0.2.
    const double a = 0.2 * std::cos(0.035), b = 0.2 * std::sin(0.035);
    std::vector<TPointPair> row;
    for (int x = 0; x <= 4 * 1920; x += 1920)
        row.push_back({{double(x), 0}, {a * x + 100, b * x + 300}});
    const TResult<THomography> h = FitWallToPictures(row);
    ASSERT_TRUE(h) << h.Error().text;
    const TPoint below = h->Apply({1920, 1080});  // off the row: the similarity's turn
    // With a about 0.19988 and b about 0.0070 the point lands near (476.2, 529.3). The b*1080 term
    // is the part no pair in the row shows, as they all have y = 0.
    EXPECT_NEAR(below.x, a * 1920 - b * 1080 + 100, 1e-6);
    EXPECT_NEAR(below.y, b * 1920 + a * 1080 + 300, 1e-6);
    // One pair gives a shift but neither scale nor turn, so it is refused.
    EXPECT_FALSE(FitWallToPictures({{{0, 0}, {5, 5}}}));
}

// Puts the camera text unchanged into an otherwise valid site, so a refusal comes from the camera
// member. The two outputs touch only at (1920, 1080); their bounding box is 3840 x 2160, larger
// than either one.
TResult<TSite> ParseSiteWithCamera(const std::string& camera) {
    return ParseSite(R"({"format": 1, "site": "Hall", "boxes": [{"name": "a", "port": "/dev/a",
        "model": 100, "outputResolution": 2, "loop": {"LR": 0, "LT": 0}, "indices": {},
        "wall": {"1": [0, 0, 1920, 1080], "2": [1920, 1080, 1920, 1080]}}], "camera": )" +
                     camera + "}");
}

// For tests that need a readable site: a refusal throws with its reason, which fails the test
// there instead of reading a value that is not present.
TSite SiteWithCamera(const std::string& camera) {
    TResult<TSite> site = ParseSiteWithCamera(camera);
    if (!site) throw std::runtime_error(site.Error().text);
    return *std::move(site);
}

TEST(WallHomography, TheSitesWallCornersSpanTheBoundingBoxOfEveryOutput) {
    const TSite site = SiteWithCamera(
        R"({"source": "file:/tmp/w.png", "width": 1920, "height": 1080, "lens": "kept",
            "wallCorners": [[100, 200], [1800, 210], [1790, 1000], [110, 990]]})");
    const auto h = SiteWallToCamera(site);
    ASSERT_TRUE(h) << h.Error().text;
    // The result holds an optional, so success and the presence of a view are two separate checks.
    ASSERT_TRUE(h->has_value());
    // The bottom-right of the bounding box must meet the third wall corner, (1790, 1000), since
    // the corners go round from top-left by way of top-right.
    const TPoint br = (*h)->Apply({3840, 2160});
    EXPECT_NEAR(br.x, 1790, 1e-6);
    EXPECT_NEAR(br.y, 1000, 1e-6);
    EXPECT_EQ(site.camera->source, "file:/tmp/w.png");
    // Written back, the member keeps what the program does not know.
    TSite copy = site;
    TSiteCamera camera = *site.camera;
    // The corners have to go before points are set: a camera member with both is refused when
    // read, and the text written below is parsed again.
    camera.wallCorners.reset();
    // Wall x and y, then camera x and y; each camera point is its wall point moved by (1, 2).
    camera.points = {{0, 0, 1, 2}, {10, 0, 11, 2}, {10, 10, 11, 12}, {0, 10, 1, 12}};
    SetSiteCamera(copy, camera);
    const TSite again = Must(ParseSite(SiteText(copy)));
    EXPECT_THAT(SiteText(again), HasSubstr("\"lens\": \"kept\""));
    ASSERT_EQ(again.camera->points.size(), 4u);
    EXPECT_FALSE(again.camera->wallCorners.has_value());
    EXPECT_EQ(again.camera->points[2].cameraY, 12);
}

// There are two stages of refusal. A malformed member already fails in parsing, while a
// well-formed one that fixes no view parses and fails only in SiteWallToCamera.
TEST(WallHomography, ACameraMemberThatFixesNoViewIsRefusedWithItsPlace) {
    struct Case {
        const char* camera;
        const char* says;
    };
    for (const Case& c : {
             Case{R"({"wallCorners": [[0, 0], [10, 0]]})", "must list four"},
             Case{R"({"wallCorners": [[0, 0], [10, 0], [10, 10], [0, "x"]]})", "must be a number"},
             Case{R"({"points": [], "wallCorners": []})", "not both"},
             Case{R"({"width": 0})", "width is 0"},
         }) {
        const TResult<TSite> site = ParseSiteWithCamera(c.camera);
        ASSERT_FALSE(site) << c.camera;
        EXPECT_THAT(site.Error().text, HasSubstr(c.says)) << c.camera;
    }
    // Read, but no view: crossed corners, or points on one line.
    const auto crossed = SiteWallToCamera(
        SiteWithCamera(R"({"wallCorners": [[0, 0], [100, 0], [0, 100], [100, 100]]})"));
    // The last two corners are swapped, so two sides of the outline cross at (50, 50). No three of
    // the points share a line, so a homography through them exists; the order is what has to be
    // refused.
    ASSERT_FALSE(crossed);
    EXPECT_THAT(crossed.Error().text, HasSubstr("top-left, top-right, bottom-right, bottom-left"));
    const auto line = SiteWallToCamera(SiteWithCamera(
        R"({"points": [{"wall": [0, 0], "camera": [0, 0]}, {"wall": [1, 0], "camera": [1, 0]},
            {"wall": [2, 0], "camera": [2, 0]}, {"wall": [3, 0], "camera": [3, 0]}]})"));
    // Four pairs would be enough in number, but all have y = 0 and say nothing about the wall's
    // height. Unlike the row of pictures above, no similarity is put in place of the missing
    // direction.
    ASSERT_FALSE(line);
    EXPECT_THAT(line.Error().text, HasSubstr("one line"));
}

}  // namespace
