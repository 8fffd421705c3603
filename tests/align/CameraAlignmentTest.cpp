// The alignment loop against a fake wall: numbers in, numbers out. Each picture corner sits
// where a (slightly bent) linear map of its two values puts it; the fake can lose pictures,
// hide markers, wire an output to another picture, be bumped, and add seeded noise.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <set>

#include "align/CameraAlignment.h"

using namespace trevok;
using namespace trevok::align;
using ::testing::HasSubstr;

namespace {

class FakeMover : public ICornerMover {
public:
    FakeMover() {
        for (int o = 1; o <= 4; ++o) {
            values[XField(o, Corner::TopLeft)] = 100;
            values[YField(o, Corner::TopLeft)] = 50;
            values[XField(o, Corner::TopRight)] = 1800;
            values[YField(o, Corner::TopRight)] = 60;
        }
    }
    std::int32_t Value(Field f) const override { return values.at(f); }
    std::int32_t Minimum(Field) const override { return 0; }
    std::int32_t Maximum(Field f) const override { return IsXField(f) ? 1920 : 1080; }
    void Move(Field f, std::int32_t v) override {
        values[f] = std::clamp(v, Minimum(f), Maximum(f));
        moves.push_back({f, values[f]});
    }
    std::map<Field, std::int32_t> values;
    std::vector<std::pair<Field, std::int32_t>> moves;
};

struct Picture {
    int output;  // the box output whose values move it (the cable)
    Corner corner;
    TPoint origin;            // where it is at the start values
    std::array<double, 4> j;  // camera pixels per unit
    double bend = 0;          // a quadratic term, so the Jacobian is only a start
    int alsoOutput = 0;       // another output wired to the same projector
};

// What goes wrong with the wall.
struct Quirks {
    int framesLeft = -1;      // pictures before the camera stops sending; -1: never
    int hiddenFrames = 0;     // first pictures without markers
    int missing = -1;         // a picture whose marker is never found
    int bumpAfter = 1 << 30;  // pictures after which every marker is 12 px off
    // Camera pixels an X value is read off by, minus at even values and plus at odd ones: a
    // finder whose reading of a one-unit move depends on where the edge falls on the pixels.
    double ripplePx = 0;
};

class FakeWall : public IMarkerCamera, public IAlignObserver, public Quirks {
public:
    FakeWall(FakeMover& mover, std::vector<Picture> pictures, double noise = 0.05,
             Quirks quirks = {})
        : Quirks(quirks),
          mover_(mover),
          pictures_(std::move(pictures)),
          noise_(noise),
          start_(mover.values) {}

    TPoint Where(const Picture& p, const std::map<Field, std::int32_t>& v) const {
        double dx = v.at(XField(p.output, p.corner)) - start_.at(XField(p.output, p.corner));
        double dy = v.at(YField(p.output, p.corner)) - start_.at(YField(p.output, p.corner));
        if (p.alsoOutput) {
            dx += v.at(XField(p.alsoOutput, p.corner)) - start_.at(XField(p.alsoOutput, p.corner));
            dy += v.at(YField(p.alsoOutput, p.corner)) - start_.at(YField(p.alsoOutput, p.corner));
        }
        return {p.origin.x + p.j[0] * dx + p.j[1] * dy + p.bend * dx * dx,
                p.origin.y + p.j[2] * dx + p.j[3] * dy + p.bend * dy * dy};
    }
    // The values that put picture p on `target` (exact for an unbent picture).
    std::pair<double, double> Solve(const Picture& p, TPoint target) const {
        const auto d = SolveJacobian(p.j, {target.x - p.origin.x, target.y - p.origin.y});
        return {start_.at(XField(p.output, p.corner)) + d->x,
                start_.at(YField(p.output, p.corner)) + d->y};
    }

    std::optional<TCameraFrame> NextFrame(int) override {
        ++frames;
        movesAtLastPicture = mover_.moves.size();
        if (framesLeft == 0) return std::nullopt;
        if (framesLeft > 0) --framesLeft;
        TCameraFrame f;
        if (frames <= hiddenFrames) return f;
        for (std::size_t i = 0; i < pictures_.size(); ++i) {
            if (static_cast<int>(i) == missing) continue;
            TPoint at = Where(pictures_[i], mover_.values);
            at.x += noise(rng_) * noise_ + (frames > bumpAfter ? 12 : 0);
            if (ripplePx != 0)
                at.x += mover_.values.at(XField(pictures_[i].output, pictures_[i].corner)) % 2
                            ? ripplePx
                            : -ripplePx;
            at.y += noise(rng_) * noise_;
            if (static_cast<int>(i) == liar.picture && !Lie(pictures_[i], at)) continue;
            f.sightings.push_back({pictures_[i].corner, at});
        }
        return f;
    }
    // A camera that lies about one picture's corner: once the corner is near the values that
    // put it on `target`, a few pictures show it far off (a misread marker); after that it may
    // vanish for good (someone in front of it). Out of view further than `viewUnits` away.
    struct Liar {
        int picture = -1;
        TPoint target;
        double nearUnits = 1;
        int pictures = 2;        // pictures that lie, one measurement
        TPoint offPx{-25, -30};  // how far they put it
        int hideAfter = -1;      // pictures after the lie began until it vanishes; -1: never
        double viewUnits = 1e9;
        int lied = 0;  // pictures that lied so far
        int sinceLie = -1;
    } liar;
    double UnitsOff(const Picture& p) const {
        const auto [x, y] = Solve(p, liar.target);
        return std::max(std::abs(mover_.values.at(XField(p.output, p.corner)) - x),
                        std::abs(mover_.values.at(YField(p.output, p.corner)) - y));
    }
    bool Lie(const Picture& p, TPoint& at) {
        const double off = UnitsOff(p);
        if (liar.sinceLie >= 0) ++liar.sinceLie;
        if (liar.hideAfter >= 0 && liar.sinceLie > liar.hideAfter) return false;
        if (off > liar.viewUnits) return false;
        if (liar.lied < liar.pictures && (liar.lied > 0 || off <= liar.nearUnits)) {
            if (liar.sinceLie < 0) liar.sinceLie = 0;
            ++liar.lied;
            at.x += liar.offPx.x;
            at.y += liar.offPx.y;
        }
        return true;
    }
    bool StopRequested() override {
        return stopAfterMoves >= 0 && static_cast<int>(mover_.moves.size()) >= stopAfterMoves;
    }
    void OnStep(const TStepReport& r) override { steps.push_back(r); }

    int frames = 0;
    std::size_t movesAtLastPicture = 0;
    int stopAfterMoves = -1;
    std::vector<TStepReport> steps;

private:
    FakeMover& mover_;
    std::vector<Picture> pictures_;
    double noise_;
    std::map<Field, std::int32_t> start_;
    std::mt19937 rng_{42};
    std::normal_distribution<double> noise{0, 1};
};

TAlignOptions FastOptions(std::int64_t& clock) {
    TAlignOptions o;
    o.settleFrames = 0;
    o.averageFrames = 2;
    o.nowMs = [&clock] { return clock += 100; };
    return o;
}

// Two outputs' pictures, each corner with its own map: turned, mirrored, unequal scales.
std::vector<Picture> TwoOutputs(double bend) {
    return {{1, Corner::TopLeft, {210, 140}, {0.31, 0.02, -0.03, 0.29}, bend},
            {1, Corner::TopRight, {510, 150}, {0.30, -0.05, 0.04, 0.33}, bend},
            {2, Corner::TopLeft, {640, 160}, {-0.22, 0.1, 0.08, 0.25}, bend},
            {2, Corner::TopRight, {930, 170}, {0.45, 0, 0, -0.4}, bend}};
}

struct ConvergeCase {
    const char* name;
    double bend, noise;
    double offX, offY;  // where the targets lie from the start, in units
};

class Converge : public ::testing::TestWithParam<ConvergeCase> {};

TEST_P(Converge, EveryCornerEndsOnItsTargetThroughMovesOnly) {
    const ConvergeCase& c = GetParam();
    FakeMover mover;
    const auto pictures = TwoOutputs(c.bend);
    FakeWall wall(mover, pictures, c.noise);
    std::vector<TCornerTarget> targets;
    for (const Picture& p : pictures) {
        const TPoint target = wall.Where(p, [&] {
            auto v = mover.values;
            v[XField(p.output, p.corner)] += static_cast<std::int32_t>(c.offX);
            v[YField(p.output, p.corner)] += static_cast<std::int32_t>(c.offY);
            return v;
        }());
        targets.push_back({p.output, p.corner, target});
    }
    std::int64_t clock = 0;
    TCameraAlignment loop(wall, mover, FastOptions(clock));
    const TAlignResult r = loop.Run(targets, &wall);
    ASSERT_EQ(r.status, AlignStatus::Done) << r.message;
    EXPECT_EQ(r.Outcome(), "Every corner is on its target (4 corners)");
    ASSERT_EQ(r.corners.size(), 4u);
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const Picture& p = pictures[i];
        const TCornerResult& got = r.corners[i];
        EXPECT_TRUE(got.converged);
        EXPECT_LE(got.steps, 15);
        // Where the values ended, the wall puts the corner within half a unit of the target.
        EXPECT_EQ(mover.values[XField(p.output, p.corner)], got.x);
        EXPECT_EQ(mover.values[YField(p.output, p.corner)], got.y);
        if (c.bend == 0) {
            const auto [x, y] = wall.Solve(p, targets[i].target);
            EXPECT_NEAR(got.x, x, 1.0) << i;
            EXPECT_NEAR(got.y, y, 1.0) << i;
        }
    }
}

// clang-format off
const ConvergeCase kWalls[] = {
    ConvergeCase{"linear_far", 0, 0.03, 110, -35},
    ConvergeCase{"linear_near", 0, 0.03, 3, 2},
    ConvergeCase{"bent", 0.0004, 0.03, -90, 60},
    ConvergeCase{"already_there", 0, 0.0, 0, 0}};
INSTANTIATE_TEST_SUITE_P(Walls, Converge, ::testing::ValuesIn(kWalls),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

using Pictures = std::vector<Picture>;
using Targets = std::vector<TCornerTarget>;

struct FailureCase {
    const char* name;
    std::function<void(Quirks&, std::vector<Picture>&, std::vector<TCornerTarget>&)> arrange;
    AlignStatus status;
    const char* message;
};

class Failure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(Failure, SaysWhatToDoAndSendsNothingMore) {
    const FailureCase& c = GetParam();
    FakeMover mover;
    std::vector<Picture> pictures = TwoOutputs(0);
    std::vector<TCornerTarget> targets;
    for (const Picture& p : pictures)
        targets.push_back({p.output, p.corner, {p.origin.x + 5, p.origin.y + 3}});
    Quirks quirks;
    c.arrange(quirks, pictures, targets);
    FakeWall wall(mover, pictures, 0.05, quirks);

    std::int64_t clock = 0;
    TCameraAlignment loop(wall, mover, FastOptions(clock));
    const TAlignResult r = loop.Run(targets, &wall);
    EXPECT_EQ(r.status, c.status);
    EXPECT_THAT(r.message, HasSubstr(c.message));
    EXPECT_EQ(r.held, HeldValues::Best);
    if (c.status == AlignStatus::CameraFailed) {
        // After the picture that showed the fault, only values the run had already shown go
        // to the box: each corner back on its best or its start.
        std::set<std::pair<Field, std::int32_t>> shown;
        for (const auto& [f, v] : FakeMover().values) shown.insert({f, v});
        for (std::size_t i = 0; i < wall.movesAtLastPicture; ++i) shown.insert(mover.moves[i]);
        for (std::size_t i = wall.movesAtLastPicture; i < mover.moves.size(); ++i)
            EXPECT_TRUE(shown.count(mover.moves[i])) << FieldName(mover.moves[i].first);
        for (const TCornerResult& got : r.corners) {
            EXPECT_EQ(mover.values[XField(got.output, got.corner)], got.x);
            EXPECT_EQ(mover.values[YField(got.output, got.corner)], got.y);
        }
    } else {
        // Out of range: the loop ends with the corner held at the range's edge.
        EXPECT_EQ(mover.values[XField(2, Corner::TopRight)], 1920);
    }
}

// clang-format off
const FailureCase kFailures[] = {
    FailureCase{"no_pictures",
        [](Quirks& w, Pictures&, Targets&) { w.framesLeft = 0; },
        AlignStatus::CameraFailed, "The camera sends no new pictures"},
    FailureCase{"pictures_stop_while_probing",
        [](Quirks& w, Pictures&, Targets&) { w.framesLeft = 7; },
        AlignStatus::CameraFailed, "The camera sends no new pictures"},
    FailureCase{"a_marker_never_shows",
        [](Quirks& w, Pictures&, Targets&) { w.missing = 3; },
        AlignStatus::CameraFailed, "1 of 2 top-right markers are missing"},
    FailureCase{"output_two_not_in_view",
        [](Quirks&, Pictures& pictures, Targets&) {
            pictures[2].j = {0, 0, 0, 0};
        },
        AlignStatus::CameraFailed, "The picture does not move - is the camera looking at output 2?"},
    FailureCase{"cables_crossed",
        [](Quirks&, Pictures& pictures, Targets&) {
            // Output 2's values move output 1's top-left picture too.
            pictures[0].alsoOutput = 2;
        },
        AlignStatus::CameraFailed, "Output 1's picture moved when output 2 was changed - check the cables"},
    FailureCase{"camera_bumped",
        [](Quirks& w, Pictures&, Targets&) { w.bumpAfter = 20; },
        AlignStatus::CameraFailed, "The markers moved with no change sent"},
    FailureCase{"target_beyond_the_range",
        [](Quirks&, Pictures& pictures, Targets& targets) {
            // Top-right X of output 2 would have to go 40 units past 1920.
            targets[3].target.x = pictures[3].origin.x + 0.45 * (1920 - 1800 + 40);
        },
        AlignStatus::Unreachable, "Output 2's top-right corner cannot reach its target: it lies X by 40 units"}};
INSTANTIATE_TEST_SUITE_P(Cases, Failure, ::testing::ValuesIn(kFailures),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// The camera misreads the corner once it is on its target: the loop measures again, and
// never steps on the misreading. Far off (40, 45 px), the marker would be out of view where
// that step led; a few pixels off (some ten units), within reach of the search, the step
// would lead as far from the target as the misreading says.
class JumpAtTheTarget : public ::testing::TestWithParam<TPoint> {};

TEST_P(JumpAtTheTarget, IsNotSteppedOn) {
    FakeMover mover;
    const auto pictures = TwoOutputs(0);
    FakeWall wall(mover, pictures, 0.05);
    const TPoint target{930 - 0.45 * 40, 170 - 0.4 * 35};  // 40 units left, 35 down
    wall.liar.picture = 3;
    wall.liar.target = target;
    wall.liar.offPx = GetParam();
    wall.liar.pictures = 4;  // a steady measurement's worth: settled and joined
    wall.liar.viewUnits = 60;
    std::int64_t clock = 0;
    TCameraAlignment loop(wall, mover, FastOptions(clock));
    const TAlignResult r = loop.Run({{2, Corner::TopRight, target}}, &wall);
    ASSERT_EQ(r.status, AlignStatus::Done) << r.message;
    EXPECT_GT(wall.liar.lied, 0);
    const auto [x, y] = wall.Solve(pictures[3], target);
    EXPECT_NEAR(mover.values[XField(2, Corner::TopRight)], x, 1);
    EXPECT_NEAR(mover.values[YField(2, Corner::TopRight)], y, 1);
    bool near = false;
    for (const TStepReport& s : wall.steps) {
        const double off = std::max(std::abs(s.x - x), std::abs(s.y - y));
        if (near) {
            EXPECT_LE(off, 3) << "step " << s.step << " to X " << s.x << ", Y " << s.y;
        }
        near = near || off <= 2;
    }
}
INSTANTIATE_TEST_SUITE_P(CameraAlignment, JumpAtTheTarget,
                         ::testing::Values(TPoint{-40, -45}, TPoint{-3, -3.5}),
                         [](const auto& info) {
                             return std::string(info.index == 0 ? "far_off" : "a_few_pixels_off");
                         });

// A good step, then a misreading and the marker gone for good: the run fails, the corner
// ends on its best values, the message says so, and the report holds the run's corner only.
TEST(CameraAlignment, AFailureAfterAGoodStepLeavesTheCornerOnItsBest) {
    FakeMover mover;
    const auto pictures = TwoOutputs(0);
    FakeWall wall(mover, pictures, 0.05);
    const TPoint target{930 - 0.45 * 40, 170 - 0.4 * 35};
    wall.liar.picture = 3;
    wall.liar.target = target;
    wall.liar.hideAfter = 1;
    std::int64_t clock = 0;
    TCameraAlignment loop(wall, mover, FastOptions(clock));
    const TAlignResult r = loop.Run({{2, Corner::TopRight, target}}, &wall);
    EXPECT_EQ(r.status, AlignStatus::CameraFailed);
    EXPECT_EQ(r.held, HeldValues::Best);
    EXPECT_THAT(r.message, HasSubstr("output 2's top-right corner is not found any more"));
    EXPECT_THAT(r.message, HasSubstr("output 2 top-right kept at its best: "));
    const auto [x, y] = wall.Solve(pictures[3], target);
    const std::int32_t gotX = mover.values[XField(2, Corner::TopRight)];
    const std::int32_t gotY = mover.values[YField(2, Corner::TopRight)];
    // The best step reported, which was no worse than the start.
    const auto best = std::min_element(
        wall.steps.begin(), wall.steps.end(), [](const TStepReport& a, const TStepReport& b) {
            return std::max(std::abs(a.errorUnits.x), std::abs(a.errorUnits.y)) <
                   std::max(std::abs(b.errorUnits.x), std::abs(b.errorUnits.y));
        });
    ASSERT_NE(best, wall.steps.end());
    EXPECT_EQ(gotX, best->x);
    EXPECT_EQ(gotY, best->y);
    EXPECT_LE(std::max(std::abs(gotX - x), std::abs(gotY - y)), 2);
    ASSERT_EQ(r.corners.size(), 1u);
    EXPECT_EQ(r.corners[0].output, 2);
    EXPECT_EQ(r.corners[0].corner, Corner::TopRight);
    EXPECT_EQ(r.corners[0].x, gotX);
    EXPECT_EQ(r.corners[0].y, gotY);
    // The other corners were never touched.
    const FakeMover untouched;
    for (const auto& [f, v] : untouched.values)
        if (f != XField(2, Corner::TopRight) && f != YField(2, Corner::TopRight)) {
            EXPECT_EQ(mover.values[f], v) << FieldName(f);
        }
}

// The target lies 0.45 units past a whole value, and the camera reads that value and the
// next each a little towards the other (0.04 px at 0.3 px a unit), so the Jacobian puts both
// more than half a unit off. Both sightings around the target show it is on the nearer.
TEST(CameraAlignment, ACornerBetweenTwoValuesTheCameraReadsUnevenlyEndsOnTheNearer) {
    FakeMover mover;
    const Pictures pictures = {{1, Corner::TopLeft, {210, 140}, {0.3, 0, 0, 0.3}}};
    Quirks quirks;
    quirks.ripplePx = 0.04;
    FakeWall wall(mover, pictures, 0.0, quirks);
    const TPoint target{210 + 0.3 * 20.45, 140 + 0.3 * 10};
    std::int64_t clock = 0;
    TCameraAlignment loop(wall, mover, FastOptions(clock));
    const TAlignResult r = loop.Run({{1, Corner::TopLeft, target}}, &wall);
    ASSERT_EQ(r.status, AlignStatus::Done) << r.message;
    ASSERT_EQ(r.corners.size(), 1u);
    EXPECT_EQ(mover.values[XField(1, Corner::TopLeft)], 100 + 20);
    EXPECT_EQ(mover.values[YField(1, Corner::TopLeft)], 50 + 10);
    EXPECT_NEAR(r.corners[0].errorUnits.x, 0.45, 0.05);
    // Read as the Jacobian has it, neither value is within half a unit.
    const bool offByJacobian = std::any_of(wall.steps.begin(), wall.steps.end(),
                                           [](const TStepReport& s) { return s.x == 120; }) &&
                               std::all_of(wall.steps.begin(), wall.steps.end(), [](const auto& s) {
                                   return std::abs(s.errorUnits.x) >= 0.5;
                               });
    EXPECT_TRUE(offByJacobian);
}

TEST(CameraAlignment, ARunWithNoCornerSaysSoAndMovesNothing) {
    FakeMover mover;
    FakeWall wall(mover, TwoOutputs(0));
    std::int64_t clock = 0;
    const TAlignResult r = TCameraAlignment(wall, mover, FastOptions(clock)).Run({}, &wall);
    EXPECT_EQ(r.status, AlignStatus::CameraFailed);
    EXPECT_EQ(r.Outcome(), "No corner to align: give a target for a corner first");
    EXPECT_TRUE(mover.moves.empty());
}

TEST(CameraAlignment, MarkersNotThereYetAreWaitedFor) {
    FakeMover mover;
    const auto pictures = TwoOutputs(0);
    Quirks loading;
    loading.hiddenFrames = 20;  // the player is still loading the pattern
    FakeWall wall(mover, pictures, 0.05, loading);
    std::int64_t clock = 0;
    TCameraAlignment loop(wall, mover, FastOptions(clock));
    const TAlignResult r = loop.Run({{1, Corner::TopLeft, {215, 142}}}, &wall);
    EXPECT_EQ(r.status, AlignStatus::Done) << r.message;
    EXPECT_GT(wall.frames, 20);
}

TEST(CameraAlignment, StopPutsTheStartingValuesBack) {
    FakeMover mover;
    const auto start = mover.values;
    const auto pictures = TwoOutputs(0);
    for (int stopAt : {1, 3, 9}) {  // during a probe, between probes, while stepping
        FakeWall wall(mover, pictures);
        wall.stopAfterMoves = static_cast<int>(mover.moves.size()) + stopAt;
        std::int64_t clock = 0;
        TCameraAlignment loop(wall, mover, FastOptions(clock));
        const TAlignResult r = loop.Run({{1, Corner::TopLeft, {260, 170}}}, &wall);
        EXPECT_EQ(r.status, AlignStatus::Stopped) << stopAt;
        EXPECT_EQ(r.held, HeldValues::Start);
        EXPECT_EQ(mover.values, start) << stopAt;
    }
}

TEST(CameraAlignment, LineUpPutsEachTopLeftOnItsNeighboursTopRightAlongTheFirstEdge) {
    FakeMover mover;
    // Output 2 hangs a little right of and below output 1, as a projector beside it would.
    auto pictures = TwoOutputs(0);
    pictures[2].origin = {525, 160};
    pictures[2].j = {0.3, 0.01, -0.02, 0.31};
    pictures[3].origin = {830, 178};
    pictures[3].j = {0.29, 0, 0, 0.3};
    FakeWall wall(mover, pictures, 0.02);
    std::vector<TCornerTarget> seen;
    struct Targets : IAlignObserver {
        std::vector<TCornerTarget>& out;
        explicit Targets(std::vector<TCornerTarget>& o) : out(o) {}
        void OnTargets(const std::vector<TCornerTarget>& t) override { out = t; }
    } observer(seen);
    std::int64_t clock = 0;
    TCameraAlignment loop(wall, mover, FastOptions(clock));
    const auto start = mover.values;
    const TAlignResult r = loop.RunLineUp({1, 2}, &observer);
    ASSERT_EQ(r.status, AlignStatus::Done) << r.message;
    // Output 1 is the reference: back where it was after its probes.
    for (Corner c : {Corner::TopLeft, Corner::TopRight}) {
        EXPECT_EQ(mover.values[XField(1, c)], start.at(XField(1, c)));
        EXPECT_EQ(mover.values[YField(1, c)], start.at(YField(1, c)));
    }
    ASSERT_EQ(seen.size(), 4u);
    const TPoint tr1 = wall.Where(pictures[1], mover.values);
    const TPoint tl2 = wall.Where(pictures[2], mover.values);
    const TPoint tr2 = wall.Where(pictures[3], mover.values);
    // Within half a unit of output 2's own scale (about 0.45 px per unit at most).
    EXPECT_NEAR(tl2.x, tr1.x, 0.25);
    EXPECT_NEAR(tl2.y, tr1.y, 0.25);
    // Output 2's top edge continues output 1's: the same direction.
    const TPoint tl1 = wall.Where(pictures[0], mover.values);
    const double cross = (tr1.x - tl1.x) * (tr2.y - tl2.y) - (tr1.y - tl1.y) * (tr2.x - tl2.x);
    EXPECT_NEAR(
        cross / std::hypot(tr1.x - tl1.x, tr1.y - tl1.y) / std::hypot(tr2.x - tl2.x, tr2.y - tl2.y),
        0, 0.01);
}

TEST(CameraAlignment, AverageJoinsOneCornerAcrossPicturesAndKeepsOthersApart) {
    const TCameraFrame a{{{Corner::TopLeft, {10, 10}},
                          {Corner::TopRight, {10.5, 10}},
                          {Corner::TopLeft, {100, 10}}}};
    const TCameraFrame b{{{Corner::TopLeft, {11, 12}}, {Corner::TopRight, {11.5, 10}}}};
    const TCameraFrame mean = TCameraAlignment::Average({a, b});
    ASSERT_EQ(mean.sightings.size(), 3u);
    EXPECT_DOUBLE_EQ(mean.sightings[0].at.x, 10.5);
    EXPECT_DOUBLE_EQ(mean.sightings[0].at.y, 11);
    EXPECT_EQ(mean.sightings[1].corner, Corner::TopRight);
    EXPECT_DOUBLE_EQ(mean.sightings[1].at.x, 11);
    EXPECT_DOUBLE_EQ(mean.sightings[2].at.x, 100);
}

}  // namespace
