/*
 * Aligns a whole simulated wall: emulated boxes move the corners of their outputs while a
 * simulated camera takes pictures, and the run must bring each corner to its target. The geometry
 * tests come first, because the run tests rely on the seeded displays and on the mapping between
 * raster and camera. The run tests all go through one helper that joins wall, camera and in-memory
 * links, and then compare the outcome with the values in the boxes. Failures are set up before the
 * run starts, as frame counts, picture counts or hidden markers, so they strike at a repeatable
 * point.
 */
#include "site/SiteAlign.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "WallRig.h"
#include "support/Must.h"

namespace trevok::site {
namespace {

using namespace testing;

// Keeps every progress report and can ask for a stop on the strength of them.
struct Recorder final : IWallAlignObserver {
    std::vector<TWallBoxProgress> progress;
    // 0 means never stop.
    int stopAfterRound = 0;
    void OnProgress(const TWallBoxProgress& p) override { progress.push_back(p); }
    bool StopRequested() override {
        if (stopAfterRound == 0) return false;
        // One report from one box is enough: the stop is asked for once any box has reached the
        // round, even if the others have not reported it yet.
        return std::any_of(progress.begin(), progress.end(),
                           [&](const TWallBoxProgress& p) { return p.round >= stopAfterRound; });
    }
};

// One run on the wall's fixed index. An empty list of boxes leaves the choice to the run, which
// then takes the whole site.
TWallAlignOutcome Align(WallRig& wall, WallCamera& camera, IWallAlignObserver* observer = nullptr,
                        std::vector<std::string> boxes = {}) {
    TWallAlignRequest request;
    request.site = wall.site;
    request.index = kIndex;
    request.boxes = std::move(boxes);
    // The simulated picture shows a move at once, so the run needs no real time to settle or to
    // wait for markers.
    request.options.settleFrames = 1;
    request.options.markerWaitMs = 0;
    TWallAlignRig rig;
    rig.camera = &camera;
    rig.makeLink = wall.Links();
    rig.pump = [] {
        // The pointer is thread-local and is set when a link opens. A thread that has opened none
        // has nothing to pump.
        if (tCurrent) tCurrent->Pump();
    };
    return RunWallAlign(request, rig, observer);
}

const TWallBoxResult& BoxResult(const TWallAlignOutcome& out, const std::string& name) {
    // The name must be one that the outcome lists, since the result of the search is dereferenced
    // directly. The reference points into `out` and lives no longer than it does.
    return *std::find_if(out.boxes.begin(), out.boxes.end(),
                         [&](const TWallBoxResult& b) { return b.name == name; });
}

TEST(SiteWallGeometry, DisplaysStandSeededOffTheirPlacesAndTheCameraSeesThemBothWays) {
    WallRig wall(2, 2, 11);
    // One wall with the same seed and one with another, to show that the seed alone decides where
    // the displays stand.
    const WallRig same(2, 2, 11), other(2, 2, 12);
    ASSERT_EQ(wall.geometry->Displays().size(), 4u);
    for (const sim::TSiteDisplay& d : wall.geometry->Displays()) {
        // The raster's middle lies 1 to 3 per cent of the rectangle's size (plus the keystone's
        // share) from the rectangle's middle; its top edge is turned by at most 1.5 degrees.
        const TPoint mid = d.rasterToWall.Apply({960, 540});
        // Offsets as shares of the rectangle's size. With a place at x = 0, a middle seen at 979.2
        // gives (979.2 - 960) / 1920 = 0.01, one per cent.
        const double dx = (mid.x - (d.place.x + 960)) / 1920,
                     dy = (mid.y - (d.place.y + 540)) / 1080;
        // Slightly wider than 1 to 3 per cent, to leave room for the keystone's share.
        EXPECT_GE(std::hypot(dx, dy), 0.007);
        EXPECT_LE(std::hypot(dx, dy), 0.035);
        const TPoint l = d.rasterToWall.Apply({0, 0}), r = d.rasterToWall.Apply({1920, 0});
        EXPECT_LE(std::abs(std::atan2(r.y - l.y, r.x - l.x)) * 180 / 3.14159265, 1.8);
        // The raster overshoots its rectangle by about 10 per cent on each side.
        EXPECT_NEAR((r.x - l.x) / 1920, 1.2, 0.03);
        // Seen and back.
        const auto seen = wall.geometry->CameraPoint(d.box, d.output, 170.5, 95.25);
        // Camera and raster mappings must be inverses, or a corner's miss measured in the picture
        // could not be turned into a move.
        const auto back = wall.geometry->RasterPoint(d.box, d.output, *seen);
        EXPECT_NEAR(back->x, 170.5, 1e-6);
        EXPECT_NEAR(back->y, 95.25, 1e-6);
        const TPoint again = *same.geometry->CameraPoint(d.box, d.output, 0, 0);
        // Equal to the last bit, not merely close: the same seed repeats the same arithmetic.
        EXPECT_EQ(again.x, wall.geometry->CameraPoint(d.box, d.output, 0, 0)->x);
        EXPECT_NE(again.x, other.geometry->CameraPoint(d.box, d.output, 0, 0)->x);
    }
    // The wall fills most of the camera's picture, all of it inside.
    for (const TPoint& p : wall.geometry->WallCornersSeen()) {
        EXPECT_GT(p.x, 0);
        EXPECT_LT(p.x, 1920);
        EXPECT_GT(p.y, 0);
        EXPECT_LT(p.y, 1080);
    }
    sim::TSiteWallOptions lensed;
    // Enough distortion to shift a point near the picture's corner by more than a pixel, so the
    // way back really has something to undo.
    lensed.lens = -0.04;
    const sim::TSiteWallGeometry bent = Must(sim::TSiteWallGeometry::Make(wall.site, lensed));
    const TPoint p = bent.Lensed({100, 80});
    EXPECT_GT(std::hypot(p.x - 100, p.y - 80), 1.0);
    EXPECT_NEAR(bent.Unlensed(p).x, 100, 1e-6);
}

TEST(SiteWallGeometry, AWallWithNothingPlacedOrSeenByNoCameraIsRefused) {
    const WallRig wall(2, 2, 11);
    TSite unplaced = wall.site;
    for (TSiteBox& b : unplaced.boxes)
        for (auto& [output, place] : b.wall) place.width = 0;
    sim::TSiteWallOptions blind;
    // A picture of no size gives the wall's corners no area to span, so no mapping can be made
    // from them.
    blind.cameraWidth = blind.cameraHeight = 0;
    const struct {
        // A reference, so both sites must outlive the table; they are locals declared above it.
        const TSite& site;
        sim::TSiteWallOptions options;
        std::string says;
    } cases[] = {{unplaced, {}, "the site places no output on the wall"},
                 {wall.site, blind, "the wall's corners do not span a plane"}};
    for (const auto& c : cases) {
        const TResult<sim::TSiteWallGeometry> g = sim::TSiteWallGeometry::Make(c.site, c.options);
        ASSERT_FALSE(g) << c.says;
        EXPECT_EQ(g.Error().kind, TErrorKind::Invalid);
        EXPECT_EQ(g.Error().text, c.says);
    }
}

TEST(SiteWallRun, EveryCornerOfEveryBoxEndsOnItsTargetInRoundsOfAllBoxes) {
    for (const std::uint64_t seed : {1u, 2u, 3u}) {
        WallRig wall(2, 2, seed);
        wall.UseWallCorners();
        WallCamera camera(wall);
        Recorder recorder;
        // Index 1 is not the one being aligned. Its values are taken before the run to show
        // afterwards that no write strayed there.
        const TFieldValues otherIndex = BoxValues(wall.Rig(1).box, 1);
        const TWallAlignOutcome out = Align(wall, camera, &recorder);
        ASSERT_EQ(out.status, TWallAlignStatus::Done) << seed << ": " << out.message;
        // Two boxes with two outputs each, and two top corners per output: 2 * 2 * 2 = 8.
        ASSERT_EQ(out.targets.size(), 8u);
        for (const TWallCornerTarget& t : out.targets)
            EXPECT_LE(wall.Miss(t), 1.0) << seed << " box " << t.box << " output " << t.output;
        ASSERT_EQ(out.corners.size(), 8u);
        for (const TWallCornerResult& c : out.corners) EXPECT_TRUE(c.converged);
        // Both boxes move in the same rounds: each round reports each box.
        int rounds[2] = {0, 0};
        // Reports of round 0 are left out, as they belong to no round of moves.
        for (const TWallBoxProgress& p : recorder.progress)
            if (p.round > 0) ++rounds[p.box == "a" ? 0 : 1];
        EXPECT_GT(rounds[0], 3);
        EXPECT_EQ(rounds[0], rounds[1]);
        EXPECT_LE(rounds[0], out.rounds);  // once measured: not the probes' rounds
        // Every corner frame went to the run's index; the setting's shift mode is back on.
        for (int b = 0; b < 2; ++b) EXPECT_TRUE(wall.Rig(b).setting.ShiftMode[0]);
        EXPECT_EQ(BoxValues(wall.Rig(1).box, 1), otherIndex);
    }
}

TEST(SiteWallRun, WithoutWallCornersTheRowIsMadeRegularWhereItStands) {
    WallRig wall(2, 2, 5, 4);  // one row of four outputs
    WallCamera camera(wall);
    const TWallAlignOutcome out = Align(wall, camera);
    ASSERT_EQ(out.status, TWallAlignStatus::Done) << out.message;
    // No wall corners were given, so the run has to work out the mapping from the markers it sees.
    ASSERT_TRUE(out.wallToCamera.has_value());
    // Each output's top-left ends on its left neighbour's top-right, all on one line.
    std::map<std::pair<std::string, int>, TPoint> at;
    for (const TWallCornerTarget& t : out.targets) {
        EXPECT_LE(wall.Miss(t), 1.0);
        // Outputs count from 1 and the corner is 0 for left or 1 for right, so each pair has a key
        // of its own: output 1's top-right is 3, output 2's top-left is 4.
        at[{t.box, t.output * 2 + int(t.corner)}] = t.target;
    }
    // These two are the same point of the wall, where the outputs of one box meet, so both
    // coordinates must agree.
    const TPoint a2 = at[{"a", 2 * 2}], a1right = at[{"a", 1 * 2 + 1}];
    const TPoint b1 = at[{"b", 1 * 2}], a2right = at[{"a", 2 * 2 + 1}];
    EXPECT_NEAR(a2.x, a1right.x, 1e-6);
    EXPECT_NEAR(a2.y, a1right.y, 1e-6);
    // Across the two boxes only the height is compared, which shows that the line runs on from one
    // box to the next.
    EXPECT_NEAR(b1.y, a2right.y, 1e-6);
}

TEST(SiteWallRun, ATargetOutOfRangeIsNamedBeforeAnyCornerMoves) {
    WallRig wall(2, 2, 1);
    const TFieldValues before = BoxValues(wall.Rig(0).box, kIndex);
    // The wall's top-left corner clicked far to the left: box a's first output cannot follow.
    wall.UseWallCorners({-160, 0});
    WallCamera camera(wall);
    const TWallAlignOutcome out = Align(wall, camera);
    EXPECT_EQ(out.status, TWallAlignStatus::Unreachable);
    EXPECT_NE(out.message.find("Box \"a\" output 1's top-left corner cannot reach its target: it "
                               "lies X by"),
              std::string::npos)
        << out.message;
    // No corner has a result because the check of the targets ends the run before the first move.
    EXPECT_TRUE(out.corners.empty());
    EXPECT_EQ(BoxValues(wall.Rig(0).box, kIndex), before);
}

TEST(SiteWallRun, ABoxWhoseLineGoesIsNamedAndPutBackWhileTheOthersFinish) {
    WallRig wall(2, 2, 4);
    wall.UseWallCorners();
    OperationRig& lost = wall.Rig(1);
    // The line goes 60 frames into the corners' moves (after the read and the probes).
    lost.port.alterReply = [&lost](int frame, TCommandFrame&) {
        if (frame == 40) lost.port.open = false;
    };
    WallCamera camera(wall);
    const TWallAlignOutcome out = Align(wall, camera);
    // One lost box makes the whole run count as failed, even though the other one is finished
    // properly.
    EXPECT_EQ(out.status, TWallAlignStatus::BoxesFailed) << out.message;
    const TWallBoxResult& a = BoxResult(out, "a");
    EXPECT_EQ(a.state, TWallBoxState::Done) << a.message;
    const TWallBoxResult& b = BoxResult(out, "b");
    EXPECT_EQ(b.state, TWallBoxState::Failed);
    // A line that is gone is told apart from a box that is merely silent, which would be NoAnswer.
    EXPECT_EQ(b.kind, TSiteKind::PortFailed);
    EXPECT_NE(out.message.find("box \"b\""), std::string::npos) << out.message;
    for (const TWallCornerTarget& t : out.targets) {
        // Only box a can be held to its targets; the other lost its line on the way.
        if (t.box == "a") {
            EXPECT_LE(wall.Miss(t), 1.0);
        }
    }
}

TEST(SiteWallRun, ABoxWhoseMarkersGoMidRunIsPutBackAndSaysSoOnce) {
    WallRig wall(2, 2, 5);
    wall.UseWallCorners();
    // Taken before the run, as the values to which the box must return.
    const TFieldValues start = BoxValues(wall.Rig(1).box, kIndex);
    WallCamera camera(wall);
    camera.beforePicture = [&camera] {
        // Boxes count from 0 for the camera, so 1 is box "b". Only its markers vanish; its line
        // still works, which is what makes putting it back possible.
        if (camera.pictures == 30) camera.hidden.insert(1);  // after the probes
    };
    const TWallAlignOutcome out = Align(wall, camera);
    EXPECT_EQ(BoxResult(out, "a").state, TWallBoxState::Done) << out.message;
    const TWallBoxResult& b = BoxResult(out, "b");
    ASSERT_EQ(b.state, TWallBoxState::Failed) << out.message;
    EXPECT_EQ(BoxValues(wall.Rig(1).box, kIndex), start);
    // The box as a whole is put back, and says so once: nothing of what its corner's loop
    // kept, no empty part.
    EXPECT_EQ(b.message.find("kept at its best"), std::string::npos) << b.message;
    EXPECT_EQ(b.message.find(" -  - "), std::string::npos) << b.message;
    // The first and the last place of the words are the same only if they do not occur twice.
    EXPECT_EQ(b.message.find("back on"), b.message.rfind("back on")) << b.message;
}

TEST(SiteWallRun, ABoxThatStopsAnsweringIsNamed) {
    WallRig wall(2, 2, 6);
    wall.UseWallCorners();
    // 70 frames are answered in all, then the box falls silent for the rest of the run.
    wall.Rig(0).port.silentAfter = 22 + 8 + 40;  // still takes the moves in
    WallCamera camera(wall);
    const TWallAlignOutcome out = Align(wall, camera);
    EXPECT_EQ(out.status, TWallAlignStatus::BoxesFailed);
    const TWallBoxResult& a = BoxResult(out, "a");
    EXPECT_EQ(a.state, TWallBoxState::Failed);
    // The line is still open here, so the failure shows as a time-out and not as a failed port.
    EXPECT_EQ(a.kind, TSiteKind::NoAnswer) << a.message;
    EXPECT_EQ(BoxResult(out, "b").state, TWallBoxState::Done);
}

TEST(SiteWallRun, ABoxThatNeverAnswersIsNamedAndNothingElseWaitsForIt) {
    WallRig wall(2, 2, 8);
    wall.UseWallCorners();
    wall.Rig(1).port.silentAfter = 0;
    const TFieldValues before = BoxValues(wall.Rig(1).box, kIndex);
    WallCamera camera(wall);
    const TWallAlignOutcome out = Align(wall, camera);
    EXPECT_EQ(out.status, TWallAlignStatus::BoxesFailed) << out.message;
    EXPECT_EQ(BoxResult(out, "a").state, TWallBoxState::Done);
    const TWallBoxResult& b = BoxResult(out, "b");
    EXPECT_EQ(b.state, TWallBoxState::Failed);
    EXPECT_EQ(b.kind, TSiteKind::NoAnswer);
    EXPECT_NE(out.message.find("box \"b\": no answer"), std::string::npos) << out.message;
    EXPECT_EQ(BoxValues(wall.Rig(1).box, kIndex), before);
    // The link gives up on opening, so not a single frame is sent to this box.
    EXPECT_EQ(wall.Rig(1).port.framesWritten, 0);
}

TEST(SiteWallRun, MarkersShownTwiceOrNotSeenStopTheRunNamingTheBox) {
    struct Case {
        std::map<int, int> showsAs;
        std::set<int> hidden;
        std::string says;
    };
    const std::vector<Case> cases{
        {{{1, 0}}, {}, "The markers of box \"a\" are seen 4 times"},
        {{}, {1}, "Markers not found: box \"b\": 2 of 2 top-left markers"},
    };
    // Each case gets a wall and a camera of its own, so nothing hidden or renamed in one reaches
    // the next.
    for (const Case& c : cases) {
        WallRig wall(2, 2, 1, 4);
        const TFieldValues before = BoxValues(wall.Rig(1).box, kIndex);
        wall.UseWallCorners();
        WallCamera camera(wall);
        // Maps a box to the one whose markers it shows. With 1 mapped to 0, box b's two outputs
        // show a's markers next to a's own two.
        camera.showsAs = c.showsAs;
        camera.hidden = c.hidden;
        const TWallAlignOutcome out = Align(wall, camera);
        EXPECT_EQ(out.status, TWallAlignStatus::CameraFailed);
        EXPECT_NE(out.message.find(c.says), std::string::npos) << out.message;
        // The markers are checked before any move, so the box still holds its first values.
        EXPECT_EQ(BoxValues(wall.Rig(1).box, kIndex), before);
    }
}

TEST(SiteWallRun, StopPutsEveryBoxBackOnItsStartValues) {
    WallRig wall(2, 2, 2);
    wall.UseWallCorners();
    const TFieldValues a = BoxValues(wall.Rig(0).box, kIndex),
                       b = BoxValues(wall.Rig(1).box, kIndex);
    WallCamera camera(wall);
    Recorder recorder;
    // Late enough for the run to be under way, so there can be moves to take back.
    recorder.stopAfterRound = 4;
    const TWallAlignOutcome out = Align(wall, camera, &recorder);
    EXPECT_EQ(out.status, TWallAlignStatus::Stopped) << out.message;
    EXPECT_EQ(BoxValues(wall.Rig(0).box, kIndex), a);
    EXPECT_EQ(BoxValues(wall.Rig(1).box, kIndex), b);
}

TEST(SiteWallRun, RefusesWhatNoCameraRunCanDo) {
    WallRig wall(2, 2, 1);
    WallCamera camera(wall);
    EXPECT_EQ(Align(wall, camera, nullptr, {"nope"}).status, TWallAlignStatus::Refused);
    // The 26th box of a site shows no markers of its own.
    while (wall.site.boxes.size() < 26) {
        TSiteBox extra = wall.site.boxes.back();
        // The names follow the position in the site, counted from 1: the first copy is "box3" and
        // the last "box26".
        extra.name = "box" + std::to_string(wall.site.boxes.size() + 1);
        // No emulated box stands behind these ports. The run has to refuse before it opens a link.
        extra.port = "/dev/" + extra.name;
        wall.site.boxes.push_back(extra);
    }
    const TWallAlignOutcome out = Align(wall, camera, nullptr, {"a", "box26"});
    EXPECT_EQ(out.status, TWallAlignStatus::Refused);
    EXPECT_NE(out.message.find("\"box26\" is box 26"), std::string::npos) << out.message;
    // Covers both refusals, as the two runs share the camera: neither took a picture.
    EXPECT_EQ(camera.pictures, 0);
}

}  // namespace
}  // namespace trevok::site
