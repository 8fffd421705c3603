// site align's words and exit status: what the command line takes and how a run ends.
#include <gtest/gtest.h>

#include "cli/CameraAlign.h"
#include "cli/CliOptions.h"
#include "cli/CliSession.h"
#include "cli/SiteAlignCommand.h"

namespace trevok::cli {
namespace {

// Pins two steps of site align that need neither a box nor a camera: ParseCliOptions, which turns
// words into CliOptions or an error, and WallAlignExitStatus, which folds the outcome of a run
// into one exit status. The first test parses one full command line, then a table of lines that
// must be refused. The second builds outcomes by hand from a run status, box results and corners,
// and checks which of them decides the status when they disagree.
TEST(SiteAlignCommand, TakesOneIndexACameraBoxesAndSave) {
    const TResult<CliOptions> o =
        ParseCliOptions({"site", "align", "hall.json", "--index", "3", "--camera",
                         "file:/tmp/w.png", "--box", "left", "--box", "right", "--save", "--json"});
    ASSERT_TRUE(o) << o.Error().text;
    EXPECT_TRUE(o->siteAlign);
    EXPECT_EQ(o->index, 3);
    EXPECT_EQ(o->file, "hall.json");
    EXPECT_EQ(o->camera, "file:/tmp/w.png");
    EXPECT_EQ(o->boxes, (std::vector<std::string>{"left", "right"}));
    EXPECT_TRUE(o->save);

    struct Refused {
        std::vector<std::string> args;
        const char* says;
    };
    // Each row is matched on a fragment of the error text, so the wording around it may change but
    // the fragment may not.
    for (const Refused& r : {
             Refused{{"site", "align", "hall.json"}, "needs --index N"},
             Refused{{"site", "align", "hall.json", "--index", "1", "--index", "2"}, "once"},
             Refused{{"site", "align", "hall.json", "--index", "11"}, "1 to 10"},
             Refused{{"site", "align", "--index", "1"}, "needs a site file"},
             Refused{{"site", "pull", "hall.json", "--save"}, "--save belongs to site align"},
             Refused{{"site", "push", "hall.json", "--camera", "x"}, "belong to align"},
             Refused{{"site", "align", "hall.json", "--index", "1", "--targets", "t.json"},
                     "belong to align"},
             Refused{{"site", "align", "hall.json", "--index", "1", "--port", "/dev/x"}, "--port"},
         }) {
        const TResult<CliOptions> refused = ParseCliOptions(r.args);
        ASSERT_FALSE(refused) << r.args.back();
        EXPECT_EQ(refused.Error().kind, TErrorKind::Invalid);
        EXPECT_NE(refused.Error().text.find(r.says), std::string::npos) << refused.Error().text;
    }
}

TEST(SiteAlignCommand, ExitStatusIsTheCamerasTheRangesOrTheWorstBoxs) {
    using site::TWallAlignStatus;
    using site::TWallBoxState;
    // Builds one corner per box. A failed box's corner is never converged; allWithin = false
    // leaves even a finished box's corner unconverged, as in the NotSharp case.
    auto run = [](TWallAlignStatus s, std::vector<site::TWallBoxResult> boxes,
                  bool allWithin = true) {
        site::TWallAlignOutcome r;
        r.status = s;
        r.boxes = std::move(boxes);
        for (const auto& b : r.boxes) {
            site::TWallCornerResult c;
            c.box = b.name;
            c.converged = allWithin && b.state != TWallBoxState::Failed;
            r.corners.push_back(c);
        }
        return WallAlignExitStatus(r);
    };
    const site::TWallBoxResult done{"a", TWallBoxState::Done, site::TSiteKind::Done, "", {}};
    const site::TWallBoxResult lost{
        "b", TWallBoxState::Failed, site::TSiteKind::PortFailed, "", {}};
    const site::TWallBoxResult silent{
        "c", TWallBoxState::Failed, site::TSiteKind::NoAnswer, "", {}};
    // Failed although its own kind is Done, so nothing went wrong on its line; the status must
    // then come from the camera side.
    const site::TWallBoxResult unseen{"d", TWallBoxState::Failed, site::TSiteKind::Done, "", {}};
    EXPECT_EQ(run(TWallAlignStatus::Done, {done}), kExitDone);
    EXPECT_EQ(run(TWallAlignStatus::CameraFailed, {done}), kExitCamera);
    EXPECT_EQ(run(TWallAlignStatus::Unreachable, {done}), kExitUnreachable);
    EXPECT_EQ(run(TWallAlignStatus::BoxesFailed, {done, lost}), kExitPort);
    // Three boxes with three results: the silent box's timeout must win over the lost port, not
    // the first failure met.
    EXPECT_EQ(run(TWallAlignStatus::BoxesFailed, {done, lost, silent}), kExitTimeout);
    EXPECT_EQ(run(TWallAlignStatus::BoxesFailed, {lost, unseen}), kExitCamera);
    EXPECT_EQ(run(TWallAlignStatus::NotSharp, {done}, false), kExitCamera);
}

}  // namespace
}  // namespace trevok::cli
