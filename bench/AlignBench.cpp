// Camera alignment start to finish: seeded walls against the emulated box on a pseudo-
// terminal (every move a real-time frame with its pause) and the emulated wall as the
// camera (noise, blur, latency). Prints
//   align: runs=50 converged=N worst_units=X median_steps=N median_s=S detect_ms=D
// converged counts runs where every corner ended within one unit of the values that put
// it on its target; steps are per corner; detect_ms is marker finding in one 1280 x 720
// picture on one core. `bench_align RUNS` runs fewer walls.
#include <opencv2/core.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "EmulatedWall.h"
#include "LinkRig.h"
#include "align/CameraAlignment.h"
#include "align/SettingMover.h"
#include "camera/MarkerCamera.h"
#include "camera/TestPattern.h"
#include "device/RealTimeSender.h"

namespace {

using namespace trevok;
using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct RunResult {
    bool ok = false;
    double worstUnits = 0;
    std::vector<double> steps;
    double seconds = 0;
    double detectMs = 0;
};

RunResult OneWall(int seed, const cv::Mat& pattern) {
    RunResult result;
    testing::LinkRig rig;
    if (!rig.Connect()) return result;
    sim::TWallOptions o;
    o.seed = static_cast<std::uint64_t>(seed);
    o.noise = 2;
    o.blur = 0.8;
    o.latency = 2;
    sim::EmulatedWall wall(pattern, {1920, 1080}, o);

    std::mt19937 rng(static_cast<unsigned>(seed));
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::array<std::int32_t, kCornerFieldCount> truth{};
    std::vector<align::TCornerTarget> targets;
    for (int out = 1; out <= 4; ++out) {
        const std::array<std::int32_t, 4> start = {pick(20, 200), pick(10, 150), pick(1720, 1900),
                                                   pick(10, 150)};
        for (int k = 0; k < 4; ++k) {
            const Field f = FieldAt((out - 1) * 4 + k);
            rig.setting.SetValue(f, start[static_cast<std::size_t>(k)]);
            rig.server.WithBox([&](sim::BoxEmulator& box) {
                box.SetValue(0, sim::CornerSlot(out - 1, "XYUV"[k]),
                             start[static_cast<std::size_t>(k)]);
                return 0;
            });
            const std::int32_t t = std::clamp(start[static_cast<std::size_t>(k)] + pick(-60, 60), 0,
                                              IsXField(f) ? 1920 : 1080);
            truth[static_cast<std::size_t>(ToIndex(f))] = t;
        }
        const auto* t = &truth[static_cast<std::size_t>((out - 1) * 4)];
        const auto tl = wall.CameraPoint(out, t[0], t[1]);
        const auto tr = wall.CameraPoint(out, t[2], t[3]);
        targets.push_back({out, align::Corner::TopLeft, {tl.x, tl.y}});
        targets.push_back({out, align::Corner::TopRight, {tr.x, tr.y}});
    }

    // Detection alone, on a picture of this wall.
    const cv::Mat picture = wall.Render([&] {
        sim::TWallValues v{};
        for (int out = 0; out < 4; ++out)
            v[static_cast<std::size_t>(out)] = {rig.setting.GetValue(FieldAt(out * 4)),
                                                rig.setting.GetValue(FieldAt(out * 4 + 1)),
                                                rig.setting.GetValue(FieldAt(out * 4 + 2)),
                                                rig.setting.GetValue(FieldAt(out * 4 + 3))};
        return v;
    }());
    const camera::TMarkerFinder finder(0.3);
    std::vector<double> detect;
    for (int i = 0; i < 5; ++i) {
        const auto t0 = Clock::now();
        finder.Find(picture);
        detect.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    result.detectMs = Median(detect);

    TRealTimeSender realTime(rig.setting, rig.link, rig.timedPort, rig.pause, rig.view,
                             [] { return true; });
    for (int i = 0; i < kCornerFieldCount; ++i) {
        const Field f = FieldAt(i);
        rig.setting.SetHandler(f, [&realTime, f] {
            if (realTime.RealTimeConditionHolds()) realTime.RealTimeSend(f);
        });
    }
    sim::TEmulatedWallCamera source(wall, [&rig] {
        return rig.server.WithBox([](const sim::BoxEmulator& box) { return sim::LiveValues(box); });
    });
    camera::TMarkerCamera cam(source, finder);
    align::TSettingMover mover(rig.setting);
    align::TAlignOptions options;
    options.settleFrames = o.latency + 1;  // the wall renders on demand: no picture in flight
    const auto t0 = Clock::now();
    const align::TAlignResult r = align::TCameraAlignment(cam, mover, options).Run(targets);
    result.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    for (int i = 0; i < kCornerFieldCount; ++i) rig.setting.SetHandler(FieldAt(i), {});

    const auto box =
        rig.server.WithBox([](const sim::BoxEmulator& b) { return sim::LiveValues(b); });
    for (int out = 0; out < 4; ++out) {
        const auto& v = box[static_cast<std::size_t>(out)];
        const std::int32_t got[4] = {v.tlx, v.tly, v.trx, v.try_};
        for (int k = 0; k < 4; ++k)
            result.worstUnits = std::max<double>(
                result.worstUnits, std::abs(got[k] - truth[static_cast<std::size_t>(out * 4 + k)]));
    }
    for (const auto& c : r.corners) result.steps.push_back(c.steps);
    result.ok = r.corners.size() == targets.size() && result.worstUnits <= 1;
    if (!result.ok)
        std::fprintf(stderr, "bench_align: wall %d: %s (worst %.0f units)\n", seed,
                     r.message.c_str(), result.worstUnits);
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    trevok::testing::App();
    cv::setNumThreads(1);
    const cv::Mat pattern = camera::MakeTestPattern({1920, 1080});
    int converged = 0;
    double worst = 0;
    std::vector<double> steps, seconds, detect;
    for (int seed = 1; seed <= runs; ++seed) {
        const RunResult r = OneWall(seed, pattern);
        converged += r.ok ? 1 : 0;
        worst = std::max(worst, r.worstUnits);
        steps.insert(steps.end(), r.steps.begin(), r.steps.end());
        seconds.push_back(r.seconds);
        detect.push_back(r.detectMs);
    }
    std::printf(
        "align: runs=%d converged=%d worst_units=%.0f median_steps=%.0f median_s=%.1f "
        "detect_ms=%.1f\n",
        runs, converged, worst, Median(steps), Median(seconds), Median(detect));
    return 0;
}
