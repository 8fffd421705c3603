// Writing one setting file to many emulated boxes at once with trevok-cli, against writing it to
// one box. The sequence is mostly waiting, so the boxes' runs should overlap almost fully.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "TimedRun.h"
#include "sim/PtyBoxServer.h"

using trevok::bench::Median;

namespace {

// Runs trevok-cli write on the given ports; returns wall ms, or -1 if it did not exit 0.
double TimeWrite(const std::vector<std::string>& ports, const std::string& file) {
    std::vector<std::string> args = {TREVOK_CLI_PATH};
    for (const auto& p : ports) {
        args.push_back("--port");
        args.push_back(p);
    }
    for (const char* a : {"write", "--index", "2"}) args.push_back(a);
    args.push_back(file);
    return trevok::bench::TimedRun(args);
}

}  // namespace

int main() {
    char tmpl[] = "/tmp/fleet-bench-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    const std::string file = std::string(tmpl) + "/in.qlx";
    {
        std::string bytes = std::string("KVDQLX\0\0\1\0\0\0\0\0\0\0", 16);
        for (int i = 0; i < 22; ++i) bytes += std::string("\x0A\0\0\0", 4);
        std::FILE* f = std::fopen(file.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    std::vector<std::unique_ptr<trevok::sim::PtyBoxServer>> boxes;
    std::vector<std::string> ports;
    for (int i = 0; i < 64; ++i) {
        boxes.push_back(std::make_unique<trevok::sim::PtyBoxServer>());
        if (const trevok::TStatus started = boxes.back()->Start(); !started) {
            std::fprintf(stderr, "%s\n", started.Error().text.c_str());
            return 1;
        }
        ports.push_back(boxes.back()->SlavePath());
    }
    std::vector<double> single;
    for (int run = 0; run < 5; ++run) single.push_back(TimeWrite({ports[0]}, file));
    const double singleMs = Median(single);
    int rc = 0;
    for (int n : {16, 64}) {
        std::vector<double> walls;
        for (auto& b : boxes) b->ClearRecord();
        const std::vector<std::string> some(ports.begin(), ports.begin() + n);
        for (int run = 0; run < 3; ++run) walls.push_back(TimeWrite(some, file));
        const double wall = Median(walls);
        // Every box must have had the same number of frames: the whole write, three times.
        const std::size_t frames = boxes[0]->FrameCount();
        bool same = true;
        for (int i = 0; i < n; ++i)
            same = same && boxes[static_cast<std::size_t>(i)]->FrameCount() == frames;
        std::printf("fleet: boxes=%d wall_ms=%.0f single_ms=%.0f ratio=%.3f%s\n", n, wall, singleMs,
                    wall / singleMs, same && wall > 0 ? "" : " (a box failed)");
        if (!same || wall < 0) rc = 1;
    }
    for (auto& b : boxes) b->Stop();
    std::remove(file.c_str());
    rmdir(tmpl);
    return rc;
}
