// Camera alignment start to finish: seeded walls against the emulated box on a pseudo-
// terminal (every move a real-time frame with its pause) and the emulated wall as the
// camera (noise, blur, latency). Prints
//   align: runs=50 converged=N worst_units=X median_steps=N median_s=S detect_ms=D
// converged counts runs where every corner ended within one unit of the values that put
// it on its target; steps are per corner; detect_ms is marker finding in one 1280 x 720
// picture on one core. `bench_align RUNS` runs fewer walls.
//
// `bench_align --walls mixed RUNS` tries the loop on walls it was not made on: half drawn by
// the emulated wall, half by the tests' plain renderer, two outputs side by side, each seen
// through a random perspective of its own, 1280 x 720 cameras of 2 to 30 pictures a second
// with 60 to 250 ms of delay on a clock of their own, starts 30 to 50 units off in both axes,
// the loop with the options a user gets. Prints
//   align-robust: runs=N converged=N failed_clean=N worse_than_start=N worst_units=X
//   p95_steps=N
// converged: the run says every corner is on its target and each is within one unit of the
// values that put it there; failed_clean: the run said it failed and left no corner further
// off than it started; worse_than_start: some corner ended further off than it started;
// worst_units: the largest error of a corner in a converged run; p95_steps: per corner.
#include <opencv2/core.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <thread>

#include "EmulatedWall.h"
#include "LinkRig.h"
#include "align/CameraAlignment.h"
#include "align/SettingMover.h"
#include "camera/ClockedCamera.h"
#include "camera/EmulatedRender.h"
#include "camera/MarkerCamera.h"
#include "camera/PlainWall.h"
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
    // The pattern is never empty, and a one-box wall shows outputs 1 to 4.
    sim::EmulatedWall wall = *sim::EmulatedWall::Make(pattern, {1920, 1080}, o);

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
        const cv::Point2d tl = wall.CameraPoint(out, t[0], t[1]).value();
        const cv::Point2d tr = wall.CameraPoint(out, t[2], t[3]).value();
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
        (void)finder.Find(picture);  // only its time counts here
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

using Values = testwall::TPlainValues;

class ArrayMover final : public align::ICornerMover {
public:
    explicit ArrayMover(Values& v) : v_(v) {}
    std::int32_t Value(Field f) const override { return Slot(f); }
    std::int32_t Minimum(Field) const override { return 0; }
    std::int32_t Maximum(Field f) const override { return IsXField(f) ? 1920 : 1080; }
    void Move(Field f, std::int32_t value) override { Slot(f) = std::clamp(value, 0, Maximum(f)); }

private:
    std::int32_t& Slot(Field f) const {
        return v_[static_cast<std::size_t>(OutputOf(f) - 1)]
                 [static_cast<std::size_t>(CornerSlot(f))];
    }
    Values& v_;
};

struct RobustRun {
    align::AlignStatus status = align::AlignStatus::Done;
    std::string message;
    double worstUnits = 0;  // furthest corner from its true values at the end
    bool worse = false;     // some corner ended further off than it started
    std::vector<double> steps;
};

// The commonest webcam's picture. At 960 x 540 two outputs side by side get some 430 camera
// pixels for 1920 units, so half a unit is a ninth of a pixel: less than the tenth of a
// pixel or more by which a lens that bends the markers' sides moves the corners read, and
// such a camera cannot tell a corner on its target from one a unit off.
const cv::Size kCamera{1280, 720};

RobustRun MixedWall(int seed, const cv::Mat& pattern) {
    std::mt19937 rng(static_cast<unsigned>(seed) * 7919u + 17u);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const bool plain = seed % 2 == 0;
    const int outputs = 2;
    const double fps = 2 + (rng() % 2801) / 100.0;  // 2 to 30
    const double latencyMs = pick(60, 250);
    Values truth{}, values{};
    for (int o = 0; o < outputs; ++o) {
        auto& t = truth[static_cast<std::size_t>(o)];
        t = {pick(60, 160), pick(50, 120), pick(1760, 1860), pick(50, 120)};
        auto& v = values[static_cast<std::size_t>(o)];
        for (std::size_t k = 0; k < 4; ++k) {
            const int off = pick(30, 50) * (pick(0, 1) ? 1 : -1);
            v[k] = std::clamp(t[k] + off, 0, k % 2 ? 1080 : 1920);
        }
    }
    std::unique_ptr<sim::EmulatedWall> emulated;
    std::unique_ptr<testwall::TPlainWall> drawn;
    std::function<cv::Mat(const Values&)> render;
    std::function<cv::Point2d(int, double, double)> where;
    if (plain) {
        testwall::TPlainWallOptions o;
        o.seed = static_cast<std::uint64_t>(seed);
        o.outputs = outputs;
        o.camera = {kCamera.width, kCamera.height};
        o.light = pick(90, 200);
        o.ambient = pick(3, 30);
        drawn = std::make_unique<testwall::TPlainWall>(pattern, cv::Size(1920, 1080), o);
        render = [&](const Values& v) { return drawn->Render(v); };
        where = [&](int out, double x, double y) { return drawn->CameraPoint(out, x, y); };
    } else {
        sim::TWallOptions o;
        o.seed = static_cast<std::uint64_t>(seed);
        o.outputs = outputs;
        o.camera = {kCamera.width, kCamera.height};
        o.noise = 2;
        o.blur = 0.8;
        emulated =
            std::make_unique<sim::EmulatedWall>(*sim::EmulatedWall::Make(pattern, {1920, 1080}, o));
        render = [&](const Values& v) { return testwall::RenderEmulated(*emulated, v); };
        where = [&](int out, double x, double y) {
            return emulated->CameraPoint(out, x, y).value();
        };
    }
    std::vector<align::TCornerTarget> targets;
    for (int out = 1; out <= outputs; ++out) {
        const auto& t = truth[static_cast<std::size_t>(out - 1)];
        const auto tl = where(out, t[0], t[1]), tr = where(out, t[2], t[3]);
        targets.push_back({out, align::Corner::TopLeft, {tl.x, tl.y}});
        targets.push_back({out, align::Corner::TopRight, {tr.x, tr.y}});
    }
    const Values start = values;
    testwall::TClockedCamera<Values> source(
        fps, latencyMs, [&values] { return values; }, render);
    camera::TMarkerCamera cam(source);
    ArrayMover mover(values);
    const align::TAlignResult r = align::TCameraAlignment(cam, mover).Run(targets);

    RobustRun run;
    run.status = r.status;
    run.message = r.message;
    for (int o = 0; o < outputs; ++o) {
        for (std::size_t k = 0; k < 4; k += 2) {
            const auto& t = truth[static_cast<std::size_t>(o)];
            auto off = [&](const Values& v) {
                const auto& c = v[static_cast<std::size_t>(o)];
                return std::max(std::abs(c[k] - t[k]), std::abs(c[k + 1] - t[k + 1]));
            };
            run.worstUnits = std::max<double>(run.worstUnits, off(values));
            run.worse = run.worse || off(values) > off(start);
        }
    }
    for (const auto& c : r.corners) run.steps.push_back(c.steps);
    // Every wall as it ends, so that a long run can be followed.
    std::fprintf(stderr,
                 "bench_align: wall %d (%s, %.1f pictures/s, %.0f ms): %s (worst %.0f units%s)\n",
                 seed, plain ? "plain" : "emulated", fps, latencyMs, r.Outcome().c_str(),
                 run.worstUnits, run.worse ? ", worse than the start" : "");
    return run;
}

int Mixed(int runs, int jobs) {
    // Full HD, box 0: always in range.
    const cv::Mat pattern = *camera::MakeTestPattern({1920, 1080});
    std::vector<RobustRun> results(static_cast<std::size_t>(runs));
    std::vector<std::thread> threads;
    for (int j = 0; j < jobs; ++j) {
        threads.emplace_back([&, j] {
            cv::setNumThreads(1);
            for (int i = j; i < runs; i += jobs)
                results[static_cast<std::size_t>(i)] = MixedWall(i + 1, pattern);
        });
    }
    for (auto& t : threads) t.join();
    int converged = 0, failedClean = 0, worse = 0;
    double worst = 0;
    std::vector<double> steps;
    for (const RobustRun& r : results) {
        const bool done = r.status == align::AlignStatus::Done && r.worstUnits <= 1;
        if (r.status == align::AlignStatus::Done) worst = std::max(worst, r.worstUnits);
        converged += done ? 1 : 0;
        failedClean += r.status != align::AlignStatus::Done && !r.worse && !r.message.empty();
        worse += r.worse ? 1 : 0;
        steps.insert(steps.end(), r.steps.begin(), r.steps.end());
    }
    std::sort(steps.begin(), steps.end());
    const double p95 =
        steps.empty() ? 0 : steps[std::min(steps.size() - 1, steps.size() * 95 / 100)];
    std::printf(
        "align-robust: runs=%d converged=%d failed_clean=%d worse_than_start=%d worst_units=%.0f "
        "p95_steps=%.0f\n",
        runs, converged, failedClean, worse, worst, p95);
    return 0;
}

int main(int argc, char** argv) {
    if (argc > 2 && std::string(argv[1]) == "--walls" && std::string(argv[2]) == "mixed") {
        const int jobs = argc > 4 ? std::max(1, std::atoi(argv[4])) : 2;
        return Mixed(argc > 3 ? std::max(1, std::atoi(argv[3])) : 200, jobs);
    }
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    trevok::testing::App();
    cv::setNumThreads(1);
    // Full HD, box 0: always in range.
    const cv::Mat pattern = *camera::MakeTestPattern({1920, 1080});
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
