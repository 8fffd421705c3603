// trevok-cli pattern and align as a user runs them: against trevok-box-sim rendering its
// emulated wall to a file that the tool reads as its camera.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>
#include <opencv2/imgcodecs.hpp>

#include "EmulatedWall.h"
#include "JsonLines.h"
#include "ProcessRunner.h"
#include "camera/TestPattern.h"
#include "support/Must.h"

namespace trevok::cli::testing {
namespace {

// Runs the command-line tool as a separate process and judges it by exit status, printed text and
// the files it leaves. For the alignment tests the simulator draws its wall into a picture file in
// a temporary folder, and the tool reads that file as its camera while it moves the corners over
// the simulator's port. The test computes its targets from a second wall built in its own process,
// so seed and output count have to agree on both sides. Results are then read back through the
// tool, and in one test from the simulator's log after it is stopped.
const std::string kCli = TREVOK_CLI_PATH;

// The limit in milliseconds turns a hanging tool into a failed test; the alignment runs that move
// corners pass a longer one.
RunResult Cli(const std::vector<std::string>& args, int limitMs = 30000) {
    return Run(kCli, args, limitMs);
}

TEST(CameraAlignEndToEnd, PatternIsWrittenAtItsSizeAndBadArgumentsAreRefused) {
    TempDir dir;
    const RunResult ok = Cli({"pattern", dir.Path("p.png"), "--size", "1280x720"});
    ASSERT_EQ(ok.exitCode, 0) << ok.err;
    const cv::Mat p = cv::imread(dir.Path("p.png"), cv::IMREAD_UNCHANGED);
    EXPECT_EQ(p.cols, 1280);
    EXPECT_EQ(p.rows, 720);
    // Dark but for the border and the markers' white surround.
    const cv::Mat grey = cv::imread(dir.Path("p.png"), cv::IMREAD_GRAYSCALE);
    // at() takes the row first: this is the centre of a 1280 x 720 picture, and the next line
    // looks near its top-left corner.
    EXPECT_EQ(grey.at<uchar>(360, 640), 0);
    EXPECT_EQ(grey.at<uchar>(20, 20), 255);

    // clang-format off
    const std::vector<std::vector<std::string>> usage = {
        {"pattern"},
        {"pattern", dir.Path("p.jpg")},
        {"pattern", dir.Path("q.png"), "--size", "10x10"},
        {"--port", "sim", "align", "--index", "1", "--targets", dir.Path("t.json")},
        {"--port", "sim", "align", "--camera", "file:x", "--targets", dir.Path("t.json")},
        {"--port", "sim", "read", "--index", "1", "--camera", "file:x"},
        {"--port", "sim", "align", "--index", "1", "--camera", "file:x", "--targets", "t", "--outputs", "1,5"},
    };
    // clang-format on
    for (const auto& args : usage) {
        // Status 1 marks a wrong command line. The rows cover missing arguments, a wrong file
        // type, a size too small, an option given to the wrong command, and output 5.
        const RunResult r = Cli(args);
        EXPECT_EQ(r.exitCode, 1) << args.back() << ": " << r.err;
    }
    // The refused 10x10 pattern must not leave a file behind.
    EXPECT_FALSE(Exists(dir.Path("q.png")));
}

// The camera module set aside for one scope: what the programs started meanwhile load.
struct TCameraModuleAt {
    explicit TCameraModuleAt(const std::string& path) {
        // Changes this process's environment, which child processes inherit when they start. The
        // final 1 replaces a value that is already set.
        setenv("TREVOK_CAMERA_MODULE", path.c_str(), 1);
    }
    // Runs however the scope is left, so the setting does not leak into later tests.
    ~TCameraModuleAt() { unsetenv("TREVOK_CAMERA_MODULE"); }
};

TEST(CameraAlignEndToEnd, AMissingOrBrokenCameraModuleIsSaidWhereTheCameraIsAskedFor) {
    TempDir dir;
    // This file exists but is plain text, so loading it fails rather than finding it; none.so
    // covers the other case.
    WriteFile(dir.Path("broken.so"), "no module at all\n");
    WriteFile(dir.Path("targets.json"),
              "{\"width\": 1280, \"height\": 720, \"outputs\": {\"1\": {\"top-left\": [100, 100], "
              "\"top-right\": [900, 100]}}}\n");
    // Started before the module variable is changed, and without a camera picture, so it can
    // answer the plain read at the end of both passes.
    SimProcess box;
    ASSERT_FALSE(box.Port().empty());
    const std::pair<std::string, std::string> kModules[] = {
        {dir.Path("none.so"), "the camera module " + dir.Path("none.so") + " is missing"},
        {dir.Path("broken.so"), "the camera module cannot be loaded"}};
    for (const auto& [module, says] : kModules) {
        const TCameraModuleAt at(module);
        // The tool and the simulator must both print this same sentence, although they end with
        // different statuses: 6 from the tool, 1 from the simulator.
        const std::string want = "camera support is not available: " + says;
        const RunResult pattern = Cli({"pattern", dir.Path("p.png")});
        EXPECT_EQ(pattern.exitCode, 6) << pattern.err;
        EXPECT_NE(pattern.err.find(want), std::string::npos) << pattern.err;
        EXPECT_FALSE(Exists(dir.Path("p.png")));
        const RunResult align =
            Cli({"--port", box.Port(), "align", "--index", "1", "--camera",
                 "file:" + dir.Path("wall.png"), "--targets", dir.Path("targets.json")});
        EXPECT_EQ(align.exitCode, 6) << align.err;
        EXPECT_NE(align.err.find(want), std::string::npos) << align.err;
        // Asked for a camera picture it cannot draw, the simulator has to end with an error
        // instead of running on without one.
        const RunResult wall =
            testing::Run(TREVOK_SIM_PATH, {"--camera-out", dir.Path("wall.png")});
        EXPECT_EQ(wall.exitCode, 1);
        EXPECT_NE(wall.err.find(want), std::string::npos) << wall.err;
        // Everything else works without it.
        const RunResult read = Cli({"--port", box.Port(), "read", "--index", "1"});
        EXPECT_EQ(read.exitCode, 0) << read.err;
    }
}

// Gives each test a fresh folder and a simulator with a two-output wall whose picture lags by one,
// and builds target files that fit that wall.
class AlignAgainstSim : public ::testing::Test {
protected:
    // Used both for the simulator's command line and for the wall in Targets; with different seeds
    // the targets would belong to another wall.
    static constexpr int kSeed = 7;
    AlignAgainstSim()
        : sim_({"--camera-out", dir_.Path("wall.png"), "--wall-seed", std::to_string(kSeed),
                "--wall-outputs", "2", "--fps", "30", "--latency", "1", "--verbose"}) {}

    // Where the camera sees the corners of the given values: the sim's wall, built again
    // from the same options.
    std::string Targets(const std::array<std::int32_t, 8>& v) {
        // Two outputs, matching --wall-outputs in the constructor.
        sim::TWallOptions o;
        o.seed = kSeed;
        o.outputs = 2;
        const sim::EmulatedWall wall = Must(
            sim::EmulatedWall::Make(Must(camera::MakeTestPattern({1920, 1080})), {1920, 1080}, o));
        auto point = [&](int out, std::int32_t x, std::int32_t y) {
            const cv::Point2d p = wall.CameraPoint(out, x, y).value();
            return "[" + std::to_string(p.x) + ", " + std::to_string(p.y) + "]";
        };
        // The eight values are top-left X, Y and top-right X, Y of output 1, then the same for
        // output 2. With 37, 22, 1881, 41 first, output 1's top-left target is the camera point of
        // (37, 22).
        const std::string text =
            "{\"camera\": \"file:" + dir_.Path("wall.png") +
            "\", \"width\": 1280, \"height\": 720, \"outputs\": {\"1\": {\"top-left\": " +
            point(1, v[0], v[1]) + ", \"top-right\": " + point(1, v[2], v[3]) +
            "}, \"2\": {\"top-left\": " + point(2, v[4], v[5]) +
            ", \"top-right\": " + point(2, v[6], v[7]) + "}}}\n";
        WriteFile(dir_.Path("targets.json"), text);
        return dir_.Path("targets.json");
    }

    // Has to stay declared before sim_: members are initialised in declaration order, and the
    // simulator's arguments contain a path in this folder.
    TempDir dir_;
    SimProcess sim_;
};

TEST_F(AlignAgainstSim, EveryCornerEndsOnItsTargetAndTheBoxHoldsTheValues) {
    ASSERT_FALSE(sim_.Port().empty());
    const std::array<std::int32_t, 8> truth = {37, 22, 1881, 41, 12, 30, 1897, 8};
    const RunResult r = Cli({"--port", sim_.Port(), "--json", "align", "--index", "1", "--camera",
                             "file:" + dir_.Path("wall.png"), "--targets", Targets(truth), "-o",
                             dir_.Path("aligned.qlx")},
                            120000);
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    const QJsonObject last = LastJson(r.out);
    EXPECT_EQ(last["status"].toString(), "done");
    // Two outputs with two corners each. Without this check an empty list would pass the loop
    // below.
    ASSERT_EQ(last["corners"].toArray().size(), 4);
    for (const auto c : last["corners"].toArray()) EXPECT_TRUE(c.toObject()["within"].toBool());

    // The box holds what the real-time moves left, and the file says the same.
    const RunResult box = Cli({"--port", sim_.Port(), "--json", "read", "--index", "1"});
    ASSERT_EQ(box.exitCode, 0) << box.err;
    const QJsonObject values = LastJson(box.out)["values"].toObject();
    // In the order of truth, so the same i picks the name and its expected value.
    const char* names[] = {"TLX1", "TLY1", "TRX1", "TRY1", "TLX2", "TLY2", "TRX2", "TRY2"};
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(values[names[i]].toInt(), truth[static_cast<std::size_t>(i)], 1) << names[i];
    const RunResult file = Cli({"--json", "show", dir_.Path("aligned.qlx")});
    // Compares the whole object, so fields beyond the eight corners must agree as well.
    EXPECT_EQ(LastJson(file.out)["values"].toObject(), values);
}

TEST_F(AlignAgainstSim, AnotherIndexIsTheOneMovedAndIndexOneIsLeftAlone) {
    ASSERT_FALSE(sim_.Port().empty());
    // Uses EXPECT because ASSERT returns without a value and does not compile in a lambda that
    // returns one.
    const auto read = [&](const char* index) {
        const RunResult r = Cli({"--port", sim_.Port(), "--json", "read", "--index", index});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return LastJson(r.out)["values"].toObject();
    };
    const QJsonObject firstBefore = read("1");
    const std::array<std::int32_t, 8> truth = {37, 22, 1881, 41, 12, 30, 1897, 8};
    const RunResult r = Cli({"--port", sim_.Port(), "--json", "align", "--index", "3", "--camera",
                             "file:" + dir_.Path("wall.png"), "--targets", Targets(truth)},
                            120000);
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_EQ(LastJson(r.out)["status"].toString(), "done");

    const QJsonObject third = read("3");
    const char* names[] = {"TLX1", "TLY1", "TRX1", "TRY1", "TLX2", "TLY2", "TRX2", "TRY2"};
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(third[names[i]].toInt(), truth[static_cast<std::size_t>(i)], 1) << names[i];
    // Every field of index 1 has to be as it was before the run, not just its corners.
    EXPECT_EQ(read("1"), firstBefore);

    // Every corner write the box received addressed index 3 (C at the index position).
    int writes = 0;
    // Stopping the simulator yields its log, so this comes after the last command that needs the
    // box.
    for (const std::string& f : SimFrames(sim_.Stop())) {
        // Picks corner writes: the fourth character tells which coordinate, the fifth is the index
        // letter, and an R in the seventh marks a read. S00XCA0037 counts as a write to index 3;
        // S00XCAR000 is skipped. The length is tested first so that the positions exist.
        if (f.size() < 10 || f[0] != 'S' || std::string("XYUV").find(f[3]) == std::string::npos ||
            f[6] == 'R')
            continue;
        ++writes;
        EXPECT_EQ(f[4], 'C') << f;
    }
    // Without a single write the loop would have proved nothing.
    EXPECT_GT(writes, 0);
}

TEST_F(AlignAgainstSim, FailuresEndWithTheirOwnStatus) {
    ASSERT_FALSE(sim_.Port().empty());
    const std::string targets = Targets({37, 22, 1881, 41, 12, 30, 1897, 8});
    // Well-formed JSON without a target, so the refusal concerns the content and not a missing
    // file.
    WriteFile(dir_.Path("empty.json"), "{\"width\": 1280, \"height\": 720, \"outputs\": {}}");
    struct Case {
        std::vector<std::string> extra;
        int status;
        const char* says;
    };
    // clang-format off
    const Case cases[] = {
        {{"--camera", "file:" + dir_.Path("nothing.png"), "--targets", targets}, 6,
         "The camera sends no new pictures"},
        {{"--camera", "file:" + dir_.Path("wall.png"), "--targets", dir_.Path("none.json")}, 4,
         "Cannot open file"},
        {{"--camera", "file:" + dir_.Path("wall.png"), "--targets", dir_.Path("empty.json")}, 4,
         "empty.json lists no target"},
        {{"--camera", "camera0", "--targets", targets}, 1,
         "unknown camera \"camera0\": give file:PATH or a /dev/videoN device"},
        {{"--camera", "/dev/video-none", "--targets", targets}, 6,
         "cannot open the camera /dev/video-none"},
    };
    // clang-format on
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--port", sim_.Port(), "align", "--index", "2"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        // A longer limit than usual, since one row has the tool wait for pictures that do not
        // come.
        const RunResult r = Cli(args, 60000);
        EXPECT_EQ(r.exitCode, c.status) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }

    // Output 1's top-left pushed far past the wall's left: no value reaches it.
    WriteFile(dir_.Path("far.json"),
              "{\"width\": 1280, \"height\": 720, \"outputs\": {\"1\": {\"top-left\": [2, 40]}}}");
    const RunResult far = Cli({"--port", sim_.Port(), "align", "--index", "1", "--camera",
                               "file:" + dir_.Path("wall.png"), "--targets", dir_.Path("far.json")},
                              120000);
    // An unreachable target has its own status, apart from 6 for the camera and 4 for files.
    EXPECT_EQ(far.exitCode, 7) << far.err;
    EXPECT_NE(far.err.find("Output 1's top-left corner cannot reach its target: it lies X by"),
              std::string::npos)
        << far.err;
}

}  // namespace
}  // namespace trevok::cli::testing
