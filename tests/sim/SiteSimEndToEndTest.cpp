// trevok-box-sim --site as a user runs it: every box of a site at its port path, answering
// with the site's model, and one camera picture of the whole wall; trevok-cli pattern --site
// writes the pattern of one box of it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <opencv2/imgcodecs.hpp>
#include <thread>

#include "ProcessRunner.h"
#include "camera/MarkerFinder.h"
#include "files/SiteFile.h"

namespace trevok::cli::testing {
namespace {

const std::string kCli = TREVOK_CLI_PATH;
const std::string kSim = TREVOK_SIM_PATH;

// The test's own Run would hide the runner's.
RunResult Cli(const std::vector<std::string>& args) { return cli::testing::Run(kCli, args); }
RunResult Sim(const std::vector<std::string>& args, int limitMs) {
    return cli::testing::Run(kSim, args, limitMs);
}

// Two boxes of two outputs each, side by side in two rows (placed nowhere: not on the wall at
// all); their ports in dir.
std::string WriteSite(const TempDir& dir, bool placed = true) {
    TSite site;
    site.name = "hall";
    for (int b = 0; b < 2; ++b) {
        TSiteBox box;
        box.name = b ? "right" : "left";
        box.port = dir.Path(box.name);
        box.model = b ? 105 : 100;
        if (placed) {
            box.wall[1] = {1920 * b, 0, 1920, 1080};
            box.wall[2] = {1920 * b, 1080, 1920, 1080};
        }
        site.boxes.push_back(box);
    }
    WriteFile(dir.Path("site.json"), SiteText(site));
    return dir.Path("site.json");
}

bool WaitForFile(const std::string& path, int limitMs = 10000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!Exists(path) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return Exists(path);
}

TEST(SiteSim, EveryBoxAnswersAtItsPortAndOneCameraSeesEveryBoxsMarkers) {
    TempDir dir;
    const std::string site = WriteSite(dir);
    {
        SimProcess sim({"--site", site, "--camera-out", dir.Path("camera.pgm"), "--camera-size",
                        "1280x720", "--fps", "5"});
        ASSERT_FALSE(sim.Port().empty());
        for (const char* name : {"left", "right"}) {
            std::error_code ec;
            const auto target = std::filesystem::read_symlink(dir.Path(name), ec);
            ASSERT_FALSE(ec) << name;
            EXPECT_EQ(target.string().rfind("/dev/pts/", 0), 0u) << target;
        }
        const RunResult right = Cli({"--port", dir.Path("right"), "--json", "identify"});
        EXPECT_EQ(right.exitCode, 0) << right.err;
        EXPECT_NE(right.out.find("105"), std::string::npos) << right.out;
        const RunResult left = Cli({"--port", dir.Path("left"), "--json", "identify"});
        EXPECT_EQ(left.exitCode, 0) << left.err;
        EXPECT_EQ(left.out.find("105"), std::string::npos) << left.out;

        ASSERT_TRUE(WaitForFile(dir.Path("camera.pgm")));
        // The boxes start with each picture filling its raster, and the rasters overshoot their
        // places: the neighbours' markers overlap where pictures meet. Each box's outer markers
        // stand alone on the wall's edges.
        const cv::Mat picture = cv::imread(dir.Path("camera.pgm"), cv::IMREAD_GRAYSCALE);
        ASSERT_EQ(picture.cols, 1280);
        std::map<int, int> boxes;
        for (const auto& m : camera::TMarkerFinder(0.3, 2).Find(picture)) ++boxes[m.sighting.box];
        EXPECT_GT(boxes[0], 0);
        EXPECT_GT(boxes[1], 0);
        sim.Stop();
    }
    // Its links go with it.
    EXPECT_FALSE(Exists(dir.Path("left")));
    EXPECT_FALSE(Exists(dir.Path("right")));
}

TEST(SiteSim, APortPathThatIsNotOursIsLeftAloneAndNothingStarts) {
    TempDir dir;
    const std::string site = WriteSite(dir);
    WriteFile(dir.Path("right"), "someone's file");
    const RunResult r = Sim({"--site", site}, 10000);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("\"right\""), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("not ours"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(dir.Path("right")), "someone's file");
    EXPECT_FALSE(Exists(dir.Path("left")));

    // A link to a pseudo-terminal that is gone is what a killed run leaves: taken over.
    std::filesystem::remove(dir.Path("right"));
    ASSERT_EQ(symlink("/dev/pts/999999", dir.Path("right").c_str()), 0);
    {
        SimProcess sim({"--site", site});
        ASSERT_FALSE(sim.Port().empty());
        const RunResult id = Cli({"--port", dir.Path("right"), "identify"});
        EXPECT_EQ(id.exitCode, 0) << id.err;
    }
    // clang-format off
    const std::vector<std::vector<std::string>> usage = {
        {"--site", site, "--link", dir.Path("x")},
        {"--site", site, "--model", "105"},
        {"--fault-box", "left"},
        {"--site", site, "--fault-box", "nosuch"},
        {"--site", dir.Path("missing.json")},
    };
    // clang-format on
    for (const auto& args : usage) {
        const RunResult u = Sim(args, 10000);
        EXPECT_NE(u.exitCode, 0) << args.back();
        EXPECT_NE(u.exitCode, -1) << args.back();
    }
}

TEST(SiteSim, AWallWithNothingOnItIsSaidBeforeAnyPortOpens) {
    TempDir dir;
    const std::string site = WriteSite(dir, false);
    const RunResult r = Sim({"--site", site, "--camera-out", dir.Path("camera.pgm")}, 10000);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "trevok-box-sim: the site places no output on the wall\n");
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_FALSE(Exists(dir.Path("left")));
    EXPECT_FALSE(Exists(dir.Path("camera.pgm")));
}

TEST(SiteSim, PatternOfABoxCarriesItsOwnMarkers) {
    TempDir dir;
    const std::string site = WriteSite(dir);
    const RunResult r = Cli({"--json", "pattern", dir.Path("right.png"), "--size", "1280x720",
                             "--site", site, "--box", "right"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("\"markers\": [2, 3]"), std::string::npos) << r.out;
    const cv::Mat p = cv::imread(dir.Path("right.png"), cv::IMREAD_GRAYSCALE);
    ASSERT_EQ(p.cols, 1280);
    const auto found = camera::TMarkerFinder(0.3, 25).Find(p);
    ASSERT_EQ(found.size(), 2u);
    for (const auto& m : found) {
        EXPECT_EQ(m.sighting.box, 1);
        EXPECT_TRUE(m.id == 2 || m.id == 3) << m.id;
    }
    // clang-format off
    const std::vector<std::pair<std::vector<std::string>, int>> refused = {
        {{"pattern", dir.Path("a.png"), "--site", site, "--box", "nosuch"}, 1},
        {{"pattern", dir.Path("a.png"), "--site", site}, 1},
        {{"pattern", dir.Path("a.png"), "--box", "left"}, 1},
        {{"pattern", dir.Path("a.png"), "--site", site, "--box", "left", "--box", "right"}, 1},
        {{"pattern", dir.Path("a.png"), "--site", dir.Path("missing.json"), "--box", "left"}, 4},
    };
    // clang-format on
    for (const auto& [args, status] : refused) {
        const RunResult u = Cli(args);
        EXPECT_EQ(u.exitCode, status) << args.back() << ": " << u.err;
    }
    EXPECT_FALSE(Exists(dir.Path("a.png")));
}

}  // namespace
}  // namespace trevok::cli::testing
