// A site of 16 emulated boxes, two indices each: trevok-cli site push and site diff of the whole
// site against the same command on a site of one of those boxes. The boxes run at once, so the
// whole site should take hardly longer than one box.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TimedRun.h"
#include "files/SiteFile.h"
#include "sim/PtyBoxServer.h"

using trevok::bench::Median;
using trevok::bench::TimedRun;

namespace {

constexpr int kBoxes = 16;

trevok::TSite MakeSite(const std::vector<std::string>& ports) {
    trevok::TSite site;
    site.name = "bench";
    for (std::size_t i = 0; i < ports.size(); ++i) {
        trevok::TSiteBox box;
        box.name = "box" + std::to_string(i + 1);
        box.port = ports[i];
        box.loopTime = 120;
        std::array<std::int32_t, trevok::kSiteIndexFieldCount> v = {
            10,   20, 1900, 30,  40,   50,  1800, 60, 70, 80,
            1700, 90, 100,  110, 1600, 120, 150,  75, 33, 66};
        box.indices[1] = v;
        v[0] = static_cast<std::int32_t>(i);
        box.indices[2] = v;
        site.boxes.push_back(box);
    }
    return site;
}

}  // namespace

int main() {
    char tmpl[] = "/tmp/site-bench-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    const std::string all = std::string(tmpl) + "/all.json";
    const std::string one = std::string(tmpl) + "/one.json";
    std::vector<std::unique_ptr<trevok::sim::PtyBoxServer>> boxes;
    std::vector<std::string> ports;
    for (int i = 0; i < kBoxes; ++i) {
        boxes.push_back(std::make_unique<trevok::sim::PtyBoxServer>());
        if (const trevok::TStatus started = boxes.back()->Start(); !started) {
            std::fprintf(stderr, "%s\n", started.Error().text.c_str());
            return 1;
        }
        ports.push_back(boxes.back()->SlavePath());
    }
    for (const auto& [path, site] :
         {std::pair{all, MakeSite(ports)}, std::pair{one, MakeSite({ports[0]})}})
        if (const trevok::TStatus saved = trevok::SaveSiteFile(path, site); !saved) {
            std::fprintf(stderr, "bench_site: %s\n", saved.Error().text.c_str());
            return 1;
        }

    int rc = 0;
    for (const char* action : {"push", "diff"}) {
        std::vector<double> single, site;
        for (int run = 0; run < 3; ++run) {
            single.push_back(TimedRun({TREVOK_CLI_PATH, "site", action, one}));
            site.push_back(TimedRun({TREVOK_CLI_PATH, "site", action, all}));
        }
        const double oneMs = Median(single), siteMs = Median(site);
        const bool failed = oneMs < 0 || siteMs < 0;
        std::printf("site: boxes=%d %s_ms=%.0f one_box_ms=%.0f ratio=%.3f%s\n", kBoxes, action,
                    siteMs, oneMs, siteMs / oneMs, failed ? " (a run failed)" : "");
        if (failed) rc = 1;
    }
    for (auto& b : boxes) b->Stop();
    std::remove(all.c_str());
    std::remove(one.c_str());
    rmdir(tmpl);
    return rc;
}
