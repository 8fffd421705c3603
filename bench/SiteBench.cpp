// A site of 16 emulated boxes, two indices each: trevok-cli site push and site diff of the whole
// site against the same command on a site of one of those boxes. Then a site of 256 boxes, half
// on pseudo-terminals and half behind ser2net over TCP on the loopback (when it is installed):
// one push with read-back against a site of one box behind ser2net. The boxes run at once, so
// the whole site should take hardly longer than one box.
#include <sys/resource.h>
#include <unistd.h>
#include <cstdlib>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TimedRun.h"
#include "files/SiteFile.h"
#include "sim/PtyBoxServer.h"
#include "support/Ser2net.h"

using trevok::bench::Median;
using trevok::bench::TimedRun;

namespace {

constexpr int kBoxes = 16;
constexpr int kNetSiteBoxes = 256;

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

std::vector<std::unique_ptr<trevok::sim::PtyBoxServer>> StartBoxes(
    int count, std::vector<std::string>& ports) {
    std::vector<std::unique_ptr<trevok::sim::PtyBoxServer>> boxes;
    for (int i = 0; i < count; ++i) {
        boxes.push_back(std::make_unique<trevok::sim::PtyBoxServer>());
        if (const trevok::TStatus started = boxes.back()->Start(); !started) {
            std::fprintf(stderr, "bench_site: %s\n", started.Error().text.c_str());
            std::exit(1);
        }
        ports.push_back(boxes.back()->SlavePath());
    }
    return boxes;
}

// Half the boxes on their pseudo-terminals, half through ser2net; one push with read-back.
int NetworkSite(const std::string& dir) {
    if (trevok::testing::Ser2netServer::Program().empty()) {
        std::printf("site: boxes=%d skipped: ser2net is not installed\n", kNetSiteBoxes);
        return 0;
    }
    // Two descriptors a box here (the emulated box, ser2net's listener), more in trevok-cli.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    std::vector<std::string> ports;
    auto boxes = StartBoxes(kNetSiteBoxes, ports);
    std::vector<trevok::testing::Ser2netLine> lines;
    for (int i = kNetSiteBoxes / 2; i < kNetSiteBoxes; ++i)
        lines.push_back({ports[static_cast<std::size_t>(i)], trevok::testing::Ser2netMode::Raw});
    trevok::testing::Ser2netServer server(lines, 2);
    if (!server.Started()) {
        std::printf("site: boxes=%d failed: %s\n", kNetSiteBoxes, server.Error().c_str());
        return 1;
    }
    for (std::size_t i = 0; i < lines.size(); ++i)
        ports[kNetSiteBoxes / 2 + i] = server.PortName(i);
    const std::string all = dir + "/net-all.json";
    const std::string one = dir + "/net-one.json";
    for (const auto& [path, site] :
         {std::pair{all, MakeSite(ports)}, std::pair{one, MakeSite({ports.back()})}})
        if (const trevok::TStatus saved = trevok::SaveSiteFile(path, site); !saved) {
            std::fprintf(stderr, "bench_site: %s\n", saved.Error().text.c_str());
            return 1;
        }
    std::vector<double> single, site;
    for (int run = 0; run < 3; ++run) {
        single.push_back(TimedRun({TREVOK_CLI_PATH, "site", "push", one}));
        site.push_back(TimedRun({TREVOK_CLI_PATH, "site", "push", all}));
    }
    const double oneMs = Median(single), siteMs = Median(site);
    const bool failed = oneMs < 0 || siteMs < 0;
    std::printf("site: boxes=%d push_ms=%.0f one_box_ms=%.0f ratio=%.3f%s\n", kNetSiteBoxes, siteMs,
                oneMs, siteMs / oneMs, failed ? " (a run failed)" : "");
    std::printf("  (%d on pseudo-terminals, %d behind ser2net on the loopback; one box: %s)\n",
                kNetSiteBoxes / 2, kNetSiteBoxes / 2, ports.back().c_str());
    server.Stop();
    for (auto& b : boxes) b->Stop();
    std::remove(all.c_str());
    std::remove(one.c_str());
    return failed ? 1 : 0;
}

}  // namespace

int main() {
    char tmpl[] = "/tmp/site-bench-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    const std::string all = std::string(tmpl) + "/all.json";
    const std::string one = std::string(tmpl) + "/one.json";
    std::vector<std::string> ports;
    auto boxes = StartBoxes(kBoxes, ports);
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
    if (NetworkSite(tmpl) != 0) rc = 1;
    rmdir(tmpl);
    return rc;
}
