// Micro benchmarks of the per-frame work: patching a template, parsing a reply, the
// emulated box's answer and the cutting of the byte stream into frames.
#include <benchmark/benchmark.h>

#include "device/CommandFrame.h"
#include "sim/BoxEmulator.h"
#include "sim/FrameAssembler.h"

namespace {

void BM_CornerWrite(benchmark::State& state) {
    trevok::TFrameTemplates t;
    std::int32_t v = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(t.CornerWrite('U', 'C', v));
        // 7 shares no factor with 1921, so v takes each value from 0 to 1920 once before
        // repeating; after 1918 comes 1925 % 1921 = 4.
        v = (v + 7) % 1921;
    }
}
BENCHMARK(BM_CornerWrite);

void BM_ParseReplyValue(benchmark::State& state) {
    const auto reply = trevok::MakeFrame("S00XAA1234");
    std::int32_t step = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(trevok::ParseReplyValue(reply.data(), step));
        // Cycles the step through 0 to 21 over the same reply, so the reported time is an average
        // over 22 steps.
        step = (step + 1) % 22;
    }
}
BENCHMARK(BM_ParseReplyValue);

void BM_BoxAnswer(benchmark::State& state) {
    // One box serves the whole run, and each iteration times two answers, a read and a write, so
    // the figure is for the pair.
    trevok::sim::BoxEmulator box;
    const auto read = trevok::MakeFrame("S00XBCR000");
    const auto write = trevok::MakeFrame("S00VRB+150");
    for (auto _ : state) {
        benchmark::DoNotOptimize(box.Answer(read));
        benchmark::DoNotOptimize(box.Answer(write));
    }
}
BENCHMARK(BM_BoxAnswer);

void BM_AssembleFrames(benchmark::State& state) {
    std::string stream;
    for (int i = 0; i < 22; ++i) stream += "S00XAAR000\r\n";
    for (auto _ : state) {
        // A fresh assembler per pass carries no bytes over; its construction is timed along with
        // cutting all 264 bytes (22 × 12).
        trevok::sim::FrameAssembler a;
        a.Feed(stream);
        int n = 0;
        while (auto f = a.Next()) n += static_cast<int>(f->size());
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_AssembleFrames);

}  // namespace

BENCHMARK_MAIN();
