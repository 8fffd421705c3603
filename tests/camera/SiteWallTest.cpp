// The emulated wall of a site: every box shows its own pattern where the wall's geometry puts
// its displays, and the marker finder sees each box's picture corners there.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <tuple>

#include "EmulatedSiteWall.h"
#include "camera/MarkerFinder.h"
#include "camera/TestPattern.h"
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

// A wall of four boxes of four outputs in two rows, each output 1920 wall units wide.
TSite FourByFour() {
    TSite site;
    site.name = "wall";
    for (int b = 0; b < 4; ++b) {
        TSiteBox box;
        box.name = "box" + std::to_string(b + 1);
        box.port = "/tmp/box" + std::to_string(b + 1);
        for (int o = 1; o <= 4; ++o)
            box.wall[o] = {1920 * (2 * b + (o - 1) % 2), 1080 * ((o - 1) / 2), 1920, 1080};
        site.boxes.push_back(box);
    }
    return site;
}

// Sixteen outputs in one 1920-pixel camera: a box unit is an eighth of a camera pixel, so a
// corner read a tenth of a pixel off (one marker's corners carried out beyond it through a
// bending lens) leaves the loop a unit off. Averaged over a few pictures, every corner must be
// read within a tenth of a pixel of where the wall's geometry puts it, and the corners
// within 0.03 px on average (0.045 when each marker gave its corner alone).
TEST(SiteWall, AWholeWallsCornersAreReadToAFewHundredthsOfAPixelThroughTheLens) {
    struct TCase {
        TSite site;
        std::uint64_t seed;
        std::size_t corners;
    };
    // Sixteen small pictures, and four large ones that the lens bends more across each.
    for (const auto& [site, seed, corners] :
         {TCase{FourByFour(), 1, 32}, TCase{FourByFour(), 9, 32}, TCase{TwoByTwo(), 3, 8}}) {
        sim::TWallOptions options;
        options.seed = seed;
        options.camera = {1920, 1080};
        sim::EmulatedWall wall = Must(sim::MakeSiteWall(site, options, 0.10));
        const sim::TSiteWallGeometry geometry =
            Must(sim::TSiteWallGeometry::Make(site, sim::SiteGeometryOptions(options, 0.10)));
        sim::TWallValues inside{};
        // Nine tenths of its place: a display stands up to 3 % off, and a neighbour's light
        // across a marker would move it.
        for (auto& o : inside) o = {240, 135, 1680, 135};
        const std::vector<sim::TWallValues> values(site.boxes.size(), inside);

        const camera::TMarkerFinder finder(0.3, static_cast<int>(site.boxes.size()),
                                           camera::MarkerGaps({1920, 1080}));
        constexpr int kPictures = 8;
        std::map<std::tuple<int, int, int>, align::TPoint> sum;  // (box, output, corner)
        for (int f = 0; f < kPictures; ++f) {
            for (const camera::TFoundMarker& m : finder.Find(wall.Next(values))) {
                const align::TSighting& s = m.sighting;
                const double x = s.corner == align::Corner::TopLeft ? 240 : 1680;
                int output = 0;
                double nearest = 1e9;
                for (int o = 1; o <= 4; ++o) {
                    const auto truth = geometry.CameraPoint(s.box, o, x, 135);
                    if (!truth) continue;  // no such output
                    const double d = std::hypot(truth->x - s.at.x, truth->y - s.at.y);
                    if (d < nearest) nearest = d, output = o;
                }
                const auto truth = *geometry.CameraPoint(s.box, output, x, 135);
                auto& e = sum[{s.box, output, static_cast<int>(s.corner)}];
                e.x += (s.at.x - truth.x) / kPictures;
                e.y += (s.at.y - truth.y) / kPictures;
            }
        }
        EXPECT_EQ(sum.size(), corners) << "seed " << seed;
        double squares = 0;
        for (const auto& [key, e] : sum) {
            squares += e.x * e.x + e.y * e.y;
            EXPECT_LT(std::max(std::abs(e.x), std::abs(e.y)), 0.1)
                << "seed " << seed << " box " << std::get<0>(key) << " output " << std::get<1>(key)
                << " corner " << std::get<2>(key) << ": " << e.x << ", " << e.y;
        }
        const double rms = std::sqrt(squares / (2.0 * static_cast<double>(sum.size())));
        EXPECT_LT(rms, 0.03) << "seed " << seed;
    }
}

}  // namespace
