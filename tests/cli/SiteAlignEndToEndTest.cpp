// trevok-cli site align as a user runs it: trevok-box-sim serves every box of a site and
// renders what one camera sees of the whole wall to a file the tool reads as its camera.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <memory>
#include <sstream>

#include "JsonLines.h"
#include "ProcessRunner.h"
#include "SiteWallGeometry.h"
#include "files/SiteFile.h"
#include "support/Must.h"

namespace trevok::cli::testing {
namespace {

const std::string kCli = TREVOK_CLI_PATH;
const std::string kSim = TREVOK_SIM_PATH;
constexpr int kSeed = 3;

struct TBox {
    std::string name;
    bool placed = true;  // the sim's site gives it a place on the wall
};

// A site of boxes with two outputs each, a row of the wall per box; index 2 holds the
// corners of a display without error.
std::string SiteText(const TempDir& dir, const std::vector<TBox>& boxes, bool placeAll,
                     const std::string& camera = "") {
    std::ostringstream s;
    s << "{\"format\": 1, \"site\": \"Hall\", \"boxes\": [\n";
    for (std::size_t b = 0; b < boxes.size(); ++b) {
        s << (b ? ",\n" : "") << "{\"name\": \"" << boxes[b].name << "\", \"port\": \""
          << dir.Path("tty-" + boxes[b].name)
          << "\", \"model\": 100, \"outputResolution\": 2, \"loop\": {\"LR\": 0, \"LT\": 0}, "
             "\"indices\": {\"2\": {";
        const char* names[] = {"TLX", "TLY", "TRX", "TRY"};
        const int nominal[] = {160, 90, 1760, 90};
        for (int o = 1; o <= 4; ++o)
            for (int k = 0; k < 4; ++k) s << "\"" << names[k] << o << "\": " << nominal[k] << ", ";
        s << "\"WRH\": 100, \"WRV\": 100, \"WPH\": 50, \"WPV\": 50}}";
        if (boxes[b].placed || placeAll)
            s << ", \"wall\": {\"1\": [0, " << b * 1080 << ", 1920, 1080], \"2\": [1920, "
              << b * 1080 << ", 1920, 1080]}";
        s << "}";
    }
    s << "]" << camera << "}\n";
    return s.str();
}

// The sim serving the site, rendering the camera's pictures; the site's index 2 pushed.
class SiteWall {
public:
    SiteWall(const std::vector<TBox>& boxes, const std::vector<std::string>& faults = {}) {
        WriteFile(SimSite(), SiteText(dir_, boxes, false));
        std::vector<std::string> options{"--site",  SimSite(),     "--camera-out",
                                         Picture(), "--wall-seed", std::to_string(kSeed),
                                         "--fps",   "30"};
        options.insert(options.end(), faults.begin(), faults.end());
        sim_ = std::make_unique<SimProcess>(options);
        WriteFile(Site(), SiteText(dir_, boxes, true));
        const RunResult pushed = Run(kCli, {"site", "push", Site()});
        EXPECT_EQ(pushed.exitCode, 0) << pushed.err;
    }
    bool Started() const { return !sim_->Port().empty(); }
    std::string SimSite() const { return dir_.Path("sim-site.json"); }
    std::string Site() const { return dir_.Path("site.json"); }
    std::string Picture() const { return dir_.Path("wall.png"); }
    RunResult Align(std::vector<std::string> more = {}) {
        std::vector<std::string> args{
            "site", "align", Site(), "--index", "2", "--camera", "file:" + Picture()};
        args.insert(args.end(), more.begin(), more.end());
        return Run(kCli, args, 240000);
    }
    const TempDir& Dir() const { return dir_; }

private:
    TempDir dir_;
    std::unique_ptr<SimProcess> sim_;
};

TEST(SiteAlignEndToEnd, EveryCornerOfTwoBoxesEndsOnItsPlaceAndSaveWritesTheIndex) {
    SiteWall wall({{"upper"}, {"lower"}});
    ASSERT_TRUE(wall.Started());
    const RunResult r = wall.Align({"--save", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    // An object per round naming both boxes, then the outcome.
    const QJsonObject first =
        QJsonDocument::fromJson(QByteArray::fromStdString(r.out.substr(0, r.out.find('\n'))))
            .object();
    EXPECT_GE(first["round"].toInt(), 1) << r.out;
    EXPECT_EQ(first["boxes"].toArray().size(), 2);
    const QJsonObject end = LastJson(r.out);
    EXPECT_EQ(end["status"].toString(), "done");
    ASSERT_EQ(end["corners"].toArray().size(), 8);
    for (const auto& c : end["corners"].toArray()) EXPECT_TRUE(c.toObject()["within"].toBool());
    EXPECT_EQ(end["saved"].toInt(), 2);
    // What the boxes hold is in the file now, and is no longer the start.
    const TSite saved = Must(ReadSiteFile(wall.Site()));
    for (const auto& c : end["corners"].toArray()) {
        const QJsonObject o = c.toObject();
        const TSiteBox* box = FindSiteBox(saved, o["box"].toString().toStdString());
        ASSERT_NE(box, nullptr);
        const int output = o["output"].toInt();
        const bool left = o["corner"].toString() == "top-left";
        const auto& v = box->indices.at(2);
        EXPECT_EQ(v[std::size_t((output - 1) * 4 + (left ? 0 : 2))], o["x"].toInt());
    }
    EXPECT_EQ(cli::testing::Run(kCli, {"site", "diff", wall.Site()}).exitCode, 0);
}

TEST(SiteAlignEndToEnd, ABoxWhoseLineGoesIsNamedAndTheOtherFinishes) {
    SiteWall wall({{"upper"}, {"lower"}}, {"--fault-box", "lower", "--hang-up-after", "90"});
    ASSERT_TRUE(wall.Started());
    const RunResult r = wall.Align();
    EXPECT_EQ(r.exitCode, 2) << r.err << r.out;
    EXPECT_NE(r.err.find("box \"lower\""), std::string::npos) << r.err;
    for (const char* corner : {"upper output 1 top-left", "upper output 2 top-right"}) {
        const auto at = r.out.find(corner);
        ASSERT_NE(at, std::string::npos) << r.out;
        EXPECT_EQ(r.out.substr(at, r.out.find('\n', at) - at).find("not within"),
                  std::string::npos);
    }
}

TEST(SiteAlignEndToEnd, ATargetOutOfRangeIsNamedBeforeAnythingMoves) {
    // The wall's corners as this camera sees them, the top-left one clicked far off.
    TSite layout = Must(ParseSite(SiteText(TempDir(), {{"upper"}, {"lower"}}, true)));
    sim::TSiteWallOptions o;
    o.seed = kSeed;
    o.cameraWidth = 1280;
    o.cameraHeight = 720;
    o.lens = -0.04;  // the emulated wall's own
    const auto seen = Must(sim::TSiteWallGeometry::Make(layout, o)).WallCornersSeen();
    std::ostringstream camera;
    camera << ", \"camera\": {\"wallCorners\": [[" << seen[0].x - 200 << ", " << seen[0].y << "], ["
           << seen[1].x << ", " << seen[1].y << "], [" << seen[2].x << ", " << seen[2].y << "], ["
           << seen[3].x << ", " << seen[3].y << "]]}";
    SiteWall wall({{"upper"}, {"lower"}});
    ASSERT_TRUE(wall.Started());
    WriteFile(wall.Site(), SiteText(wall.Dir(), {{"upper"}, {"lower"}}, true, camera.str()));
    const RunResult r = wall.Align();
    EXPECT_EQ(r.exitCode, 7) << r.err << r.out;
    EXPECT_NE(r.err.find("Box \"upper\" output 1's top-left corner cannot reach its target"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(cli::testing::Run(kCli, {"site", "diff", wall.Site()}).exitCode, 0);
}

TEST(SiteAlignEndToEnd, ABoxOutOfViewStopsTheRunNamingIt) {
    // The sim's wall has no place for "lower": the camera never sees its pictures.
    SiteWall wall({{"upper"}, {"lower", false}});
    ASSERT_TRUE(wall.Started());
    const RunResult r = wall.Align();
    EXPECT_EQ(r.exitCode, 6) << r.err << r.out;
    EXPECT_NE(r.err.find("Markers not found: box \"lower\""), std::string::npos) << r.err;
    EXPECT_EQ(cli::testing::Run(kCli, {"site", "diff", wall.Site()}).exitCode, 0);
}

TEST(SiteAlignEndToEnd, TwoBoxesShowingOnePatternStopTheRunNamingTheBox) {
    SiteWall wall({{"upper"}, {"lower"}}, {"--same-markers", "lower=upper"});
    ASSERT_TRUE(wall.Started());
    const RunResult r = wall.Align();
    EXPECT_EQ(r.exitCode, 6) << r.err << r.out;
    EXPECT_NE(r.err.find("The markers of box \"upper\" are seen 4 times"), std::string::npos)
        << r.err;
    EXPECT_EQ(cli::testing::Run(kCli, {"site", "diff", wall.Site()}).exitCode, 0);
}

}  // namespace
}  // namespace trevok::cli::testing
