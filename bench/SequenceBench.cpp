// A full read and a full write against the emulated box on a pseudo-terminal, through
// TQtComPort and TDeviceLink, timed from the button to the reported outcome. The floor is the
// sum of the pauses the sequence must make; the ratio shows what the line and the program add.
#include <QEventLoop>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "LinkRig.h"

namespace {

using trevok::testing::LinkRig;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 5;
constexpr double kReadFloorMs = 21 * 30 + 500;  // 21 frames sent by steps, then the end pause
constexpr double kWriteFloorMs = 23 * 30 + 500;

// Runs one operation and returns its wall time in ms, or a negative number when it stalls or
// does not end done.
double TimeOne(LinkRig& rig, bool write) {
    QEventLoop loop;
    Clock::time_point end{};
    bool done = false;
    rig.link.SetOutcomeHandler([&](const trevok::TOperationOutcome& o) {
        end = Clock::now();
        done = o.Kind == trevok::TOutcomeKind::Done;
        loop.quit();
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    const auto start = Clock::now();
    write ? rig.link.Write() : rig.link.Read();
    loop.exec();
    rig.link.SetOutcomeHandler({});
    if (!done) return -1;
    return std::chrono::duration<double, std::milli>(end - start).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main() {
    trevok::testing::App();
    LinkRig rig;
    if (!rig.Connect()) {
        std::fprintf(stderr,
                     "bench_sequence: the emulated box did not answer the identification\n");
        return 1;
    }
    std::vector<double> reads, writes;
    for (int i = 0; i < kRuns; ++i) {
        const double r = TimeOne(rig, false);
        const double w = TimeOne(rig, true);
        if (r < 0 || w < 0) {
            std::fprintf(stderr, "bench_sequence: a sequence stalled\n");
            return 1;
        }
        std::printf("run %d: read %.1f ms, write %.1f ms\n", i + 1, r, w);
        reads.push_back(r);
        writes.push_back(w);
    }
    const std::size_t frames = rig.server.FrameCount();
    std::printf("median of %d runs; %zu frames on the wire\n", kRuns, frames);
    const double r = Median(reads), w = Median(writes);
    std::printf("read: wall_ms=%.1f floor_ms=%.0f ratio=%.3f\n", r, kReadFloorMs, r / kReadFloorMs);
    std::printf("write: wall_ms=%.1f floor_ms=%.0f ratio=%.3f\n", w, kWriteFloorMs,
                w / kWriteFloorMs);
    return 0;
}
