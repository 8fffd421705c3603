// The emulated wall of a site: every box shows its own pattern where the wall's geometry puts
// its displays, and the marker finder sees each box's picture corners there.
#include <gtest/gtest.h>

#include <map>

#include <cmath>

#include "EmulatedSiteWall.h"
#include "camera/MarkerFinder.h"
#include "support/Must.h"

using namespace trevok;

namespace {

// Two boxes of two outputs each, side by side in two rows.
TSite TwoByTwo() {
    TSite site;
    site.name = "hall";
    for (int b = 0; b < 2; ++b) {
        TSiteBox box;
        box.name = b ? "right" : "left";
        box.port = b ? "/tmp/right" : "/tmp/left";
        box.wall[1] = {1920 * b, 0, 1920, 1080};
        box.wall[2] = {1920 * b, 1080, 1920, 1080};
        site.boxes.push_back(box);
    }
    return site;
}

TEST(SiteWall, EveryBoxsCornersAreSeenWhereTheGeometryPutsThem) {
    const TSite site = TwoByTwo();
    sim::TWallOptions options;
    options.seed = 5;
    options.noise = 1;
    sim::EmulatedWall wall = Must(sim::MakeSiteWall(site, options, 0.10));
    // Each picture inside its place: the raster overshoots it by a tenth on every side, so the
    // place is the raster's middle 1600 x 900.
    sim::TWallValues inside{};
    for (auto& o : inside) o = {160, 90, 1760, 90};
    const cv::Mat picture = wall.Next(std::vector<sim::TWallValues>{inside, inside});
    ASSERT_EQ(picture.cols, options.camera.width);
    const sim::TSiteWallGeometry geometry =
        Must(sim::TSiteWallGeometry::Make(site, sim::SiteGeometryOptions(options, 0.10)));

    const camera::TMarkerFinder finder(0.3, 2);
    std::map<std::pair<int, int>, int> count;  // (box, corner) -> sightings
    for (const camera::TFoundMarker& m : finder.Find(picture)) {
        const align::TSighting& s = m.sighting;
        ++count[{s.box, static_cast<int>(s.corner)}];
        // The nearest of the box's outputs' true corners.
        double nearest = 1e9;
        for (int output : {1, 2}) {
            const double x = s.corner == align::Corner::TopLeft ? 160 : 1760;
            const auto truth = geometry.CameraPoint(s.box, output, x, 90);
            ASSERT_TRUE(truth);
            nearest = std::min(nearest, std::hypot(truth->x - s.at.x, truth->y - s.at.y));
        }
        EXPECT_LT(nearest, 0.35) << "box " << s.box << " " << align::CornerName(s.corner);
    }
    // Once an output: two outputs a box, two corners each.
    EXPECT_EQ(count, (std::map<std::pair<int, int>, int>{
                         {{0, 0}, 2}, {{0, 1}, 2}, {{1, 0}, 2}, {{1, 1}, 2}}));

    // A box given no values shows nothing.
    const auto leftOnly = finder.Find(wall.Next(std::vector<sim::TWallValues>{inside}));
    EXPECT_EQ(leftOnly.size(), 4u);
    for (const auto& m : leftOnly) EXPECT_EQ(m.sighting.box, 0);
}

TEST(SiteWall, ASiteBeyondTheMarkersOrPlacingNothingIsRefused) {
    TSite unplaced = TwoByTwo();
    for (auto& b : unplaced.boxes) b.wall.clear();
    const TResult<sim::EmulatedWall> nothing = sim::MakeSiteWall(unplaced, {}, 0.1);
    ASSERT_FALSE(nothing);
    EXPECT_EQ(nothing.Error().kind, TErrorKind::Invalid);
    EXPECT_EQ(nothing.Error().text, "the site places no output on the wall");
    TSite many = TwoByTwo();
    while (many.boxes.size() < 26) {
        TSiteBox b = many.boxes.back();
        b.name += "+";
        many.boxes.push_back(b);
    }
    const TResult<sim::EmulatedWall> beyond = sim::MakeSiteWall(many, {}, 0.1);
    ASSERT_FALSE(beyond) << "a site of 26 boxes was drawn";
    EXPECT_EQ(beyond.Error().kind, TErrorKind::Invalid);
    EXPECT_NE(beyond.Error().text.find("the 26th"), std::string::npos) << beyond.Error().text;
}

}  // namespace
