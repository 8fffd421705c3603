// What the loop measures at fixed values: twenty measurements of every corner must agree to
// within 0.3 camera pixels and sit where the geometry puts the corner, on the emulated wall
// (several seeds, sizes, frame rates down to 2 a second) and on pictures drawn by the plain
// renderer, which shares none of the emulated wall's code. A finder tuned on one wall's
// pictures and jumping on another's fails here before it makes the loop step on a glitch.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ClockedCamera.h"
#include "EmulatedRender.h"
#include "EmulatedWall.h"
#include "PlainWall.h"
#include "align/CameraAlignment.h"
#include "camera/MarkerCamera.h"
#include "camera/TestPattern.h"
#include "support/Must.h"

using namespace trevok;
using namespace trevok::align;

namespace {

using Values = testwall::TPlainValues;

class StillMover : public ICornerMover {
public:
    std::int32_t Value(Field) const override { return 0; }
    std::int32_t Minimum(Field) const override { return 0; }
    std::int32_t Maximum(Field) const override { return 1920; }
    void Move(Field, std::int32_t) override { ADD_FAILURE() << "nothing moves while measuring"; }
};

struct MetrologyCase {
    const char* name;
    bool plain;  // the plain renderer, else the emulated wall
    std::uint64_t seed;
    cv::Size camera;
    double fps;
    int outputs;
    int samples = 2;        // plain renderer: samples per pixel and axis (1: bilinear only)
    double light = 150;     // plain renderer: a projector's white over the room light
    bool pixelArea = true;  // plain renderer: samples gather their share of the pixel
};

Values Start(int outputs) {
    Values v{};
    for (int o = 0; o < outputs; ++o)
        v[static_cast<std::size_t>(o)] = {60 + 13 * o, 40 + 7 * o, 1850 - 11 * o, 50 - 5 * o};
    return v;
}

class Metrology : public ::testing::TestWithParam<MetrologyCase> {};

TEST_P(Metrology, TwentyMeasurementsAtFixedValuesAgreeAndSitOnTheCorners) {
    const MetrologyCase& c = GetParam();
    const cv::Mat pattern = Must(camera::MakeTestPattern({1920, 1080}));
    const Values values = Start(c.outputs);
    std::function<cv::Mat(const Values&)> render;
    std::function<cv::Point2d(int, double, double)> where;
    std::unique_ptr<sim::EmulatedWall> emulated;
    std::unique_ptr<testwall::TPlainWall> plain;
    if (c.plain) {
        testwall::TPlainWallOptions o;
        o.camera = c.camera;
        o.seed = c.seed;
        o.outputs = c.outputs;
        o.samples = c.samples;
        o.light = c.light;
        o.pixelArea = c.pixelArea;
        plain = std::make_unique<testwall::TPlainWall>(pattern, cv::Size(1920, 1080), o);
        render = [&](const Values& v) { return plain->Render(v); };
        where = [&](int out, double x, double y) { return plain->CameraPoint(out, x, y); };
    } else {
        sim::TWallOptions o;
        o.camera = {c.camera.width, c.camera.height};
        o.seed = c.seed;
        o.outputs = c.outputs;
        emulated = std::make_unique<sim::EmulatedWall>(
            Must(sim::EmulatedWall::Make(pattern, cv::Size(1920, 1080), o)));
        render = [&](const Values& v) { return testwall::RenderEmulated(*emulated, v); };
        where = [&](int out, double x, double y) {
            return emulated->CameraPoint(out, x, y).value();
        };
    }
    testwall::TClockedCamera<Values> source(
        c.fps, 150, [&] { return values; }, render);
    camera::TMarkerCamera markers(source);
    StillMover mover;
    TAlignOptions options;
    options.settleFrames = 0;  // nothing moves
    TCameraAlignment loop(markers, mover, options);

    std::vector<TCameraFrame> measured;
    for (int i = 0; i < 20; ++i) {
        auto m = loop.MeasureNow();
        ASSERT_TRUE(m) << "measurement " << i;
        measured.push_back(*m);
    }
    for (int out = 1; out <= c.outputs; ++out) {
        const auto& v = values[static_cast<std::size_t>(out - 1)];
        for (Corner corner : {Corner::TopLeft, Corner::TopRight}) {
            const bool left = corner == Corner::TopLeft;
            const cv::Point2d truth = where(out, left ? v[0] : v[2], left ? v[1] : v[3]);
            const std::string name = "output " + std::to_string(out) + " " + CornerName(corner);
            std::vector<TPoint> seen;
            for (const TCameraFrame& f : measured) {
                for (const TSighting& s : f.sightings)
                    if (s.corner == corner && std::hypot(s.at.x - truth.x, s.at.y - truth.y) < 6)
                        seen.push_back(s.at);
            }
            ASSERT_EQ(seen.size(), measured.size()) << name << " not in every measurement";
            double spread = 0;
            TPoint mean;
            for (const TPoint& a : seen) {
                mean.x += a.x / static_cast<double>(seen.size());
                mean.y += a.y / static_cast<double>(seen.size());
                for (const TPoint& b : seen)
                    spread = std::max(spread, std::hypot(a.x - b.x, a.y - b.y));
            }
            EXPECT_LT(spread, 0.3) << name;
            // Where it sits: the plain renderer's aliased or small markers under a strong
            // perspective are read a little off, steadily.
            const double bias = c.plain ? 1.0 : 0.5;
            EXPECT_NEAR(mean.x, truth.x, bias) << name;
            EXPECT_NEAR(mean.y, truth.y, bias) << name;
        }
    }
}

// clang-format off
const MetrologyCase kCases[] = {
    {"emulated_four_outputs_30fps", false, 1, {1280, 720}, 30, 4},
    {"emulated_two_outputs_2fps", false, 7, {960, 540}, 2, 2},
    {"emulated_small_camera_5fps", false, 19, {800, 600}, 5, 2},
    {"plain_two_outputs_3fps", true, 1, {1280, 720}, 3, 2},
    {"plain_four_outputs_2fps", true, 5, {1280, 720}, 2, 4},
    {"plain_point_sampled", true, 9, {1280, 720}, 12, 2, 1, 150, false},
    {"plain_dim_room_light", true, 13, {1280, 720}, 3, 2, 2, 70},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Walls, Metrology, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Steady is not enough: a corner read a fixed fraction of a pixel off at each place, but
// another fraction one unit further, jumps under the loop's last steps as if the camera lied.
// Noise-free pictures a unit or two apart: what the finder reads minus where the geometry
// puts the corner must stay the same to a small share of the 0.3 pixels a unit is here.
struct PhaseCase {
    const char* name;
    bool plain;
    std::uint64_t seed;
    double lens = 0;  // emulated wall: radial distortion
};

class OneUnitMoves : public ::testing::TestWithParam<PhaseCase> {};

TEST_P(OneUnitMoves, MoveTheCornerReadAsTheGeometrySays) {
    const PhaseCase& c = GetParam();
    const cv::Mat pattern = Must(camera::MakeTestPattern({1920, 1080}));
    std::function<cv::Mat(const Values&)> render;
    std::function<cv::Point2d(int, double, double)> where;
    std::unique_ptr<sim::EmulatedWall> emulated;
    std::unique_ptr<testwall::TPlainWall> plain;
    if (c.plain) {
        testwall::TPlainWallOptions o;
        o.seed = c.seed;
        o.noise = 0;
        plain = std::make_unique<testwall::TPlainWall>(pattern, cv::Size(1920, 1080), o);
        render = [&](const Values& v) { return plain->Render(v); };
        where = [&](int out, double x, double y) { return plain->CameraPoint(out, x, y); };
    } else {
        sim::TWallOptions o;
        o.seed = c.seed;
        o.outputs = 2;
        o.noise = 0;
        o.lens = c.lens;
        emulated = std::make_unique<sim::EmulatedWall>(
            Must(sim::EmulatedWall::Make(pattern, cv::Size(1920, 1080), o)));
        render = [&](const Values& v) { return testwall::RenderEmulated(*emulated, v); };
        where = [&](int out, double x, double y) {
            return emulated->CameraPoint(out, x, y).value();
        };
    }
    const camera::TMarkerFinder finder;
    // Per corner of output 2: the lowest and highest error seen, per axis.
    std::array<cv::Point2d, 2> low{cv::Point2d(1e9, 1e9), cv::Point2d(1e9, 1e9)};
    std::array<cv::Point2d, 2> high{cv::Point2d(-1e9, -1e9), cv::Point2d(-1e9, -1e9)};
    for (int d = 0; d < 10; ++d) {
        Values v = Start(2);
        v[1] = {100 + d, 80 + (d * 3) % 7, 1800 - (d * 5) % 9, 70 + d / 2};
        const auto found = finder.Find(render(v));
        for (std::size_t k = 0; k < 2; ++k) {
            const cv::Point2d truth = where(2, v[1][2 * k], v[1][2 * k + 1]);
            const Corner corner = k == 0 ? Corner::TopLeft : Corner::TopRight;
            const camera::TFoundMarker* seen = nullptr;
            for (const auto& m : found)
                if (m.sighting.corner == corner &&
                    std::hypot(m.sighting.at.x - truth.x, m.sighting.at.y - truth.y) < 6)
                    seen = &m;
            ASSERT_NE(seen, nullptr) << CornerName(corner) << " at move " << d;
            const cv::Point2d off(seen->sighting.at.x - truth.x, seen->sighting.at.y - truth.y);
            low[k] = {std::min(low[k].x, off.x), std::min(low[k].y, off.y)};
            high[k] = {std::max(high[k].x, off.x), std::max(high[k].y, off.y)};
        }
    }
    const double bound = c.lens != 0 ? 0.15 : 0.1;
    for (std::size_t k = 0; k < 2; ++k) {
        EXPECT_LT(high[k].x - low[k].x, bound) << "corner " << k;
        EXPECT_LT(high[k].y - low[k].y, bound) << "corner " << k;
    }
}

// clang-format off
const PhaseCase kPhases[] = {
    {"plain_seed_4", true, 4},
    {"plain_seed_5", true, 5},
    {"emulated_seed_4", false, 4},
    {"emulated_seed_5_lens", false, 5, -0.04},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Walls, OneUnitMoves, ::testing::ValuesIn(kPhases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
