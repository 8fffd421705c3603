// The loop against the emulated wall: the pattern rendered through projectors, a camera
// with lens, blur, noise and latency, the markers found in the pictures. Each seeded wall
// must end with every corner within a unit of the values that put it on its target.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "EmulatedWall.h"
#include "align/CameraAlignment.h"
#include "camera/MarkerCamera.h"
#include "camera/TestPattern.h"
#include "support/Must.h"

using namespace trevok;
using namespace trevok::align;

namespace {

// Closes the loop between the aligner and a rendered wall: the aligner writes corner values
// through a WallMover, the emulated camera reads those same values for its next picture, and the
// markers found there drive the next move. The seeded walls turn known values into camera points
// and ask the loop to find the values again. The remaining tests check the wall itself, its
// refusals, and a line-up run that starts with no room upward. The mover's values are shared
// between both sides through a reference, so the mover has to outlive the camera source.
class WallMover : public ICornerMover {
public:
    std::int32_t Value(Field f) const override { return Slot(f); }
    std::int32_t Minimum(Field) const override { return 0; }
    std::int32_t Maximum(Field f) const override { return IsXField(f) ? 1920 : 1080; }
    void Move(Field f, std::int32_t v) override {
        // Holds a move inside the field's range, as a box would: 1950 for an X field is stored as
        // 1920, and -5 as 0.
        Slot(f) = std::clamp(v, 0, Maximum(f));
        ++moves;
    }
    // One lookup serves both the const read and the write, which is why it hands out a reference
    // from a const method and the values are mutable. Outputs count from 1, the array from 0.
    std::int32_t& Slot(Field f) const {
        auto& c = values[static_cast<std::size_t>(OutputOf(f) - 1)];
        switch (CornerSlot(f)) {
            case 0: return c.tlx;
            case 1: return c.tly;
            case 2: return c.trx;
            default: return c.try_;
        }
    }
    mutable sim::TWallValues values{};
    int moves = 0;
};

struct WallCase {
    // Becomes the last part of the test's name, where googletest takes letters, digits and
    // underscores.
    const char* name;
    // Seeds the wall as well as the start and true values, so one number reproduces the case.
    std::uint64_t seed;
    int latency;
    double noise;
    int outputs;
    // Pictures that start nearly full size, as a box fresh from the factory shows them: on a
    // wall of two rows the upper pictures' lower edges then lie over the lower markers.
    bool nearlyFull = false;
};

class SeededWall : public ::testing::TestWithParam<WallCase> {};

// The true values are drawn first and turned into camera points; the aligner gets the points but
// not the values. Comparing the mover with the truth afterwards therefore tests the whole chain,
// not just the distance seen in the picture.
TEST_P(SeededWall, EveryCornerEndsWithinAUnitOfTheTrueValues) {
    const WallCase& c = GetParam();
    sim::TWallOptions o;
    o.seed = c.seed;
    o.latency = c.latency;
    o.noise = c.noise;
    o.outputs = c.outputs;
    sim::EmulatedWall wall =
        Must(sim::EmulatedWall::Make(Must(camera::MakeTestPattern({1920, 1080})), {1920, 1080}, o));
    WallMover mover;
    std::mt19937 rng(static_cast<unsigned>(c.seed));
    // Both ends are included.
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    sim::TWallValues truth{};
    std::vector<TCornerTarget> targets;
    for (int out = 1; out <= c.outputs; ++out) {
        auto& start = mover.values[static_cast<std::size_t>(out - 1)];
        auto& t = truth[static_cast<std::size_t>(out - 1)];
        if (c.nearlyFull) {
            // A braced list is evaluated left to right, so the draws come in a fixed order for a
            // given seed.
            start = {pick(0, 10), pick(0, 10), pick(1910, 1920), pick(0, 10)};
            // Truth lies inward of the start, so no clamp is needed: a left edge of 0 to 10 moves
            // to 20 to 70, a right edge of 1910 to 1920 moves to 1850 to 1900.
            t = {start.tlx + pick(20, 60), start.tly + pick(20, 60), start.trx - pick(20, 60),
                 start.try_ + pick(20, 60)};
        } else {
            // A start Y of 20 with a pick of -40 would give -20, a value the mover cannot take; it
            // becomes 0.
            start = {pick(40, 160), pick(20, 120), pick(1760, 1880), pick(20, 120)};
            // Within reach: the range ends at 0 and 1920.
            t = {start.tlx + pick(-40, 40), std::max(0, start.tly + pick(-40, 40)),
                 std::min(1920, start.trx + pick(-40, 40)),
                 std::max(0, start.try_ + pick(-40, 40))};
        }
        const cv::Point2d tl = wall.CameraPoint(out, t.tlx, t.tly).value();
        const cv::Point2d tr = wall.CameraPoint(out, t.trx, t.try_).value();
        targets.push_back({out, Corner::TopLeft, {tl.x, tl.y}});
        targets.push_back({out, Corner::TopRight, {tr.x, tr.y}});
    }
    // The lambda returns a copy of the values as they stand when the camera asks, so a move shows
    // in later pictures without telling the source.
    sim::TEmulatedWallCamera source(wall, [&mover] { return mover.values; });
    camera::TMarkerCamera cam(source);
    TAlignOptions options;
    // A late camera still delivers pictures from before a move. A latency of 2 gives 3 settle
    // frames.
    options.settleFrames = c.latency + 1;
    const TAlignResult r = TCameraAlignment(cam, mover, options).Run(targets);
    // NotSharp is let through as well, because the corner checks below still decide whether the
    // values are right.
    ASSERT_TRUE(r.status == AlignStatus::Done || r.status == AlignStatus::NotSharp) << r.message;
    ASSERT_EQ(r.corners.size(), targets.size());
    for (int out = 1; out <= c.outputs; ++out) {
        const auto& got = mover.values[static_cast<std::size_t>(out - 1)];
        const auto& want = truth[static_cast<std::size_t>(out - 1)];
        EXPECT_NEAR(got.tlx, want.tlx, 1) << "output " << out;
        EXPECT_NEAR(got.tly, want.tly, 1) << "output " << out;
        EXPECT_NEAR(got.trx, want.trx, 1) << "output " << out;
        EXPECT_NEAR(got.try_, want.try_, 1) << "output " << out;
    }
}

// clang-format off
const WallCase kWalls[] = {
    {"clean_two_outputs", 3, 0, 0.5, 2},
    {"noisy_four_outputs", 11, 0, 2, 4},
    {"late_camera", 29, 2, 2, 2},
    {"full_pictures_overlapping", 1, 0, 2, 4, true},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Walls, SeededWall, ::testing::ValuesIn(kWalls),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EmulatedWall, SameOptionsSamePicturesAndTheCornersLandWhereSaid) {
    sim::TWallOptions o;
    o.seed = 5;
    const cv::Mat pattern = Must(camera::MakeTestPattern({1920, 1080}));
    sim::EmulatedWall a = Must(sim::EmulatedWall::Make(pattern, {1920, 1080}, o)),
                      b = Must(sim::EmulatedWall::Make(pattern, {1920, 1080}, o));
    sim::TWallValues v{};
    for (auto& c : v) c = {100, 60, 1800, 80};
    const cv::Mat pa = a.Render(v), pb = b.Render(v);
    // NORM_INF is the largest difference of a single pixel, so 0 means identical pictures.
    EXPECT_EQ(cv::norm(pa, pb, cv::NORM_INF), 0);
    const auto found = camera::TMarkerFinder(0.3).Find(pa);
    // Four outputs with two markers each.
    ASSERT_EQ(found.size(), 8u);
    for (int out = 1; out <= 4; ++out) {
        const cv::Point2d tl = a.CameraPoint(out, 100, 60).value();
        // Matches by corner kind and by distance under 0.3 camera pixels, so the order in which
        // the finder lists its markers does not matter.
        const bool seen = std::any_of(found.begin(), found.end(), [&](const auto& m) {
            return m.sighting.corner == Corner::TopLeft &&
                   std::hypot(m.sighting.at.x - tl.x, m.sighting.at.y - tl.y) < 0.3;
        });
        EXPECT_TRUE(seen) << "output " << out;
    }
}

TEST(EmulatedWall, NoPictureOrABoxWithoutOneIsRefusedAndAnOutputNotShownHasNoPoint) {
    const cv::Mat pattern = Must(camera::MakeTestPattern({1920, 1080}));
    const cv::Mat same = cv::Mat::eye(3, 3, CV_64F);
    // With one picture in the list, box 0 is the sole valid number; 1 and -1 test the two sides of
    // it.
    const auto shows = [&](int box) {
        return std::vector<sim::TWallDisplay>{{box, 1, cv::Size(1920, 1080), same}};
    };
    const struct {
        const char* name;
        // Wrapped in a function so that Make runs inside the loop, next to the checks that name
        // the row.
        std::function<TResult<sim::EmulatedWall>()> make;
        std::string says;
    } refused[] = {
        {"one box, empty",
         [&] {
             return sim::EmulatedWall::Make(cv::Mat(), {1920, 1080}, {});
         },
         "the source picture is empty"},
        {"site, one empty",
         [&] {
             return sim::EmulatedWall::Make({pattern, cv::Mat()}, shows(0), same, {});
         },
         "the source picture is empty"},
        {"site, box past the pictures",
         [&] { return sim::EmulatedWall::Make({pattern}, shows(1), same, {}); },
         "a display shows a box without a picture"},
        {"site, box before the first",
         [&] { return sim::EmulatedWall::Make({pattern}, shows(-1), same, {}); },
         "a display shows a box without a picture"},
    };
    for (const auto& c : refused) {
        const TResult<sim::EmulatedWall> wall = c.make();
        ASSERT_FALSE(wall) << c.name;
        EXPECT_EQ(wall.Error().kind, TErrorKind::Invalid) << c.name;
        EXPECT_EQ(wall.Error().text, c.says) << c.name;
    }
    const sim::EmulatedWall wall = Must(sim::EmulatedWall::Make(pattern, {1920, 1080}, {}));
    EXPECT_TRUE(wall.CameraPoint(4, 0, 0));
    // Outputs are numbered 1 to 4 here, so 0 and 5 are the nearest numbers outside.
    EXPECT_FALSE(wall.CameraPoint(0, 0, 0));
    EXPECT_FALSE(wall.CameraPoint(5, 0, 0));
    EXPECT_FALSE(wall.CameraPoint(1, 1, 0, 0));
}

// Line the outputs up on the emulated wall as the box starts (full pictures, two rows): each
// row lines up on itself, and what cannot be reached is said, the rest moved as near as it goes.
TEST(EmulatedWall, LineUpOfTwoRowsKeepsEachRowAndSaysWhatItCannotReach) {
    sim::EmulatedWall wall = Must(
        sim::EmulatedWall::Make(Must(camera::MakeTestPattern({1920, 1080})), {1920, 1080}, {}));
    WallMover mover;
    // Top edges at 0 and sides at 0 and 1920 are the limits of the range: a corner can move down
    // or inward, but not up.
    for (auto& v : mover.values) v = {0, 0, 1920, 0};
    sim::TEmulatedWallCamera source(wall, [&mover] { return mover.values; });
    camera::TMarkerCamera cam(source);
    // Keeps the targets of the latest call, for the checks after the run.
    struct Targets : IAlignObserver {
        std::vector<TCornerTarget> seen;
        void OnTargets(const std::vector<TCornerTarget>& t) override { seen = t; }
    } observer;
    const TAlignResult r = TCameraAlignment(cam, mover).RunLineUp({1, 2, 3, 4}, &observer);
    ASSERT_EQ(observer.seen.size(), 8u);
    // The lower row's targets stay on the lower row, beside its own pictures.
    for (std::size_t i = 4; i < 8; ++i) {
        const bool left = observer.seen[i].corner == Corner::TopLeft;
        // Relies on two targets per output in output order: 4 and 5 give values[2], which is
        // output 3, and 6 and 7 give output 4.
        const auto& v = mover.values[i / 2];
        const cv::Point2d now = wall.CameraPoint(static_cast<int>(i / 2) + 1, left ? v.tlx : v.trx,
                                                 left ? v.tly : v.try_)
                                    .value();
        // Distance in camera pixels from where the corner stands after the run, not from where it
        // started.
        EXPECT_LT(std::hypot(observer.seen[i].target.x - now.x, observer.seen[i].target.y - now.y),
                  60)
            << i;
    }
    // Full pictures cannot go higher: the run says which corner, and what the box holds.
    EXPECT_EQ(r.status, AlignStatus::Unreachable);
    EXPECT_NE(r.message.find("cannot reach its target"), std::string::npos) << r.message;
    EXPECT_NE(r.message.find(" - "), std::string::npos) << r.message;
    EXPECT_EQ(r.held, HeldValues::Best);
    // An empty list would let the loop below pass without checking anything.
    EXPECT_FALSE(r.corners.empty());
    // Outputs 1 and 3 are the references of their rows, so results may name 2 and 4 but no odd
    // output.
    for (const TCornerResult& c : r.corners) EXPECT_NE(c.output % 2, 1) << "a reference moved";
}

}  // namespace
