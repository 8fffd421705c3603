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

#include "SiteWallGeometry.h"
#include "operations/OperationRig.h"
#include "operations/OperationTestSupport.h"

namespace trevok::site {
namespace {

using align::Corner;
using align::TPoint;
using testing::BoxValues;
using testing::OperationRig;
using testing::PutIntoBox;

// The rig whose box this thread's link talks to: the engine's pump delivers its replies.
thread_local OperationRig* tCurrent = nullptr;

// A box's link over an emulated box in memory: the real operations, no serial line.
class RigLink final : public ISiteBoxLink {
public:
    explicit RigLink(std::map<std::string, std::unique_ptr<OperationRig>>& rigs) : rigs_(rigs) {}
    TBoxIdentity Open(const std::string& port) override {
        rig_ = tCurrent = rigs_.at(port).get();
        TBoxIdentity id;
        id.Model = rig_->box.Model();
        id.OutputMode = rig_->box.OutputMode();
        return id;
    }
    TOperationResult Run(std::unique_ptr<TBoxOperation> op) override {
        rig_->results.clear();
        if (rig_->Start(std::move(op)))
            throw TSiteBoxError(TSiteKind::PortFailed, "the line is gone");
        rig_->Pump();
        for (int i = 0; rig_->results.empty() && i < 100; ++i) rig_->PumpThenTimeOut();
        const TOperationResult r = rig_->results.at(0);
        if (!r.Succeeded())
            throw TSiteBoxError(
                r.Kind == TResultKind::TimedOut ? TSiteKind::NoAnswer : TSiteKind::PortFailed,
                "the box stopped answering", r);
        return r;
    }
    void Close() override {}

private:
    std::map<std::string, std::unique_ptr<OperationRig>>& rigs_;
    OperationRig* rig_ = nullptr;
};

constexpr int kIndex = 3;

// A seeded site wall: boxes of two outputs each, a row of the wall per box; every box starts
// with its pictures where a display without error would show them on their places.
struct WallRig {
    std::map<std::string, std::unique_ptr<OperationRig>> rigs;  // by port
    TSite site{"Hall", {}};
    std::unique_ptr<sim::TSiteWallGeometry> geometry;

    WallRig(int boxes, int outputs, std::uint64_t seed, bool rowPerBox = true) {
        for (int b = 0; b < boxes; ++b) {
            TSiteBox box;
            box.name = std::string(1, char('a' + b));
            box.port = "/dev/wall-" + box.name;
            TFieldValues v = testing::SampleValues(b);
            for (int o = 1; o <= outputs; ++o) {
                const int col = rowPerBox ? o - 1 : b * outputs + o - 1;
                box.wall[o] = {col * 1920, rowPerBox ? b * 1080 : 0, 1920, 1080};
                // Nominal: the rectangle inside a raster 10 per cent larger on every side.
                v[std::size_t(ToIndex(align::XField(o, Corner::TopLeft)))] = 160;
                v[std::size_t(ToIndex(align::YField(o, Corner::TopLeft)))] = 90;
                v[std::size_t(ToIndex(align::XField(o, Corner::TopRight)))] = 1760;
                v[std::size_t(ToIndex(align::YField(o, Corner::TopRight)))] = 90;
            }
            SetSiteIndexValues(box, kIndex, v);
            auto rig = std::make_unique<OperationRig>();
            PutIntoBox(rig->box, kIndex, v);
            rig->box.SetModel(box.model);
            rig->box.SetOutputMode(box.outputResolution);
            // Shift mode on in the box's setting: the run must not couple the corners.
            rig->setting.ShiftMode.fill(true);
            rigs[box.port] = std::move(rig);
            site.boxes.push_back(box);
        }
        sim::TSiteWallOptions o;
        o.seed = seed;
        geometry = std::make_unique<sim::TSiteWallGeometry>(site, o);
    }

    OperationRig& Rig(int box) { return *rigs.at(site.boxes.at(std::size_t(box)).port); }

    void UseWallCorners(TPoint shiftTopLeft = {}) {
        TSiteCamera camera;
        std::array<TSiteCameraPoint, 4> corners{};
        const auto seen = geometry->WallCornersSeen();
        for (std::size_t i = 0; i < 4; ++i) corners[i] = {0, 0, seen[i].x, seen[i].y};
        corners[0].cameraX += shiftTopLeft.x;
        corners[0].cameraY += shiftTopLeft.y;
        camera.wallCorners = corners;
        SetSiteCamera(site, camera);
    }

    TSiteLinkFactory Links() {
        return [this](TLineSink) { return std::make_unique<RigLink>(rigs); };
    }

    // How far the box's values are from those that put the corner on its target, in units.
    double Miss(const TWallCornerTarget& t) {
        const int b = static_cast<int>(FindSiteBox(site, t.box) - site.boxes.data());
        const auto truth = geometry->RasterPoint(b, t.output, t.target);
        const TFieldValues v = BoxValues(Rig(b).box, kIndex);
        const double x = v[std::size_t(ToIndex(align::XField(t.output, t.corner)))];
        const double y = v[std::size_t(ToIndex(align::YField(t.output, t.corner)))];
        return std::max(std::abs(x - truth->x), std::abs(y - truth->y));
    }
};

// Sightings computed from the wall's geometry and the boxes' values, a picture late, with a
// little noise.
class WallCamera final : public align::IMarkerCamera {
public:
    explicit WallCamera(WallRig& wall) : wall_(wall) {}
    std::map<int, int> showsAs;  // box -> the box whose markers it shows
    std::set<int> hidden;        // boxes out of view
    int pictures = 0;

    std::optional<align::TCameraFrame> NextFrame(int) override {
        ++pictures;
        align::TCameraFrame f;
        for (std::size_t b = 0; b < wall_.site.boxes.size(); ++b) {
            const int box = static_cast<int>(b);
            if (hidden.count(box)) continue;
            const TFieldValues v = BoxValues(wall_.Rig(box).box, kIndex);
            for (const auto& [o, place] : wall_.site.boxes[b].wall) {
                for (Corner c : {Corner::TopLeft, Corner::TopRight}) {
                    const auto at = wall_.geometry->CameraPoint(
                        box, o, v[std::size_t(ToIndex(align::XField(o, c)))],
                        v[std::size_t(ToIndex(align::YField(o, c)))]);
                    const int shows = showsAs.count(box) ? showsAs[box] : box;
                    f.sightings.push_back({c, {at->x + noise_(rng_), at->y + noise_(rng_)}, shows});
                }
            }
        }
        inFlight_.push_back(f);
        if (inFlight_.size() > 2) inFlight_.pop_front();
        return inFlight_.front();
    }

private:
    WallRig& wall_;
    std::deque<align::TCameraFrame> inFlight_;
    std::mt19937 rng_{7};
    std::normal_distribution<double> noise_{0.0, 0.02};
};

struct Recorder final : IWallAlignObserver {
    std::vector<TWallBoxProgress> progress;
    int stopAfterRound = 0;
    void OnProgress(const TWallBoxProgress& p) override { progress.push_back(p); }
    bool StopRequested() override {
        if (stopAfterRound == 0) return false;
        return std::any_of(progress.begin(), progress.end(),
                           [&](const TWallBoxProgress& p) { return p.round >= stopAfterRound; });
    }
};

TWallAlignOutcome Align(WallRig& wall, WallCamera& camera, IWallAlignObserver* observer = nullptr,
                        std::vector<std::string> boxes = {}) {
    TWallAlignRequest request;
    request.site = wall.site;
    request.index = kIndex;
    request.boxes = std::move(boxes);
    request.options.settleFrames = 1;
    request.options.markerWaitMs = 0;
    TWallAlignRig rig;
    rig.camera = &camera;
    rig.makeLink = wall.Links();
    rig.pump = [] {
        if (tCurrent) tCurrent->Pump();
    };
    return RunWallAlign(request, rig, observer);
}

const TWallBoxResult& BoxResult(const TWallAlignOutcome& out, const std::string& name) {
    return *std::find_if(out.boxes.begin(), out.boxes.end(),
                         [&](const TWallBoxResult& b) { return b.name == name; });
}

TEST(SiteWallGeometry, DisplaysStandSeededOffTheirPlacesAndTheCameraSeesThemBothWays) {
    WallRig wall(2, 2, 11);
    const WallRig same(2, 2, 11), other(2, 2, 12);
    ASSERT_EQ(wall.geometry->Displays().size(), 4u);
    for (const sim::TSiteDisplay& d : wall.geometry->Displays()) {
        // The raster's middle lies 1 to 3 per cent of the rectangle's size (plus the keystone's
        // share) from the rectangle's middle; its top edge is turned by at most 1.5 degrees.
        const TPoint mid = d.rasterToWall.Apply({960, 540});
        const double dx = (mid.x - (d.place.x + 960)) / 1920,
                     dy = (mid.y - (d.place.y + 540)) / 1080;
        EXPECT_GE(std::hypot(dx, dy), 0.007);
        EXPECT_LE(std::hypot(dx, dy), 0.035);
        const TPoint l = d.rasterToWall.Apply({0, 0}), r = d.rasterToWall.Apply({1920, 0});
        EXPECT_LE(std::abs(std::atan2(r.y - l.y, r.x - l.x)) * 180 / 3.14159265, 1.8);
        // The raster overshoots its rectangle by about 10 per cent on each side.
        EXPECT_NEAR((r.x - l.x) / 1920, 1.2, 0.03);
        // Seen and back.
        const auto seen = wall.geometry->CameraPoint(d.box, d.output, 170.5, 95.25);
        const auto back = wall.geometry->RasterPoint(d.box, d.output, *seen);
        EXPECT_NEAR(back->x, 170.5, 1e-6);
        EXPECT_NEAR(back->y, 95.25, 1e-6);
        const TPoint again = *same.geometry->CameraPoint(d.box, d.output, 0, 0);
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
    lensed.lens = -0.04;
    const sim::TSiteWallGeometry bent(wall.site, lensed);
    const TPoint p = bent.Lensed({100, 80});
    EXPECT_GT(std::hypot(p.x - 100, p.y - 80), 1.0);
    EXPECT_NEAR(bent.Unlensed(p).x, 100, 1e-6);
}

TEST(WallAlign, EveryCornerOfEveryBoxEndsOnItsTargetInRoundsOfAllBoxes) {
    for (const std::uint64_t seed : {1u, 2u, 3u}) {
        WallRig wall(2, 2, seed);
        wall.UseWallCorners();
        WallCamera camera(wall);
        Recorder recorder;
        const TFieldValues otherIndex = BoxValues(wall.Rig(1).box, 1);
        const TWallAlignOutcome out = Align(wall, camera, &recorder);
        ASSERT_EQ(out.status, TWallAlignStatus::Done) << seed << ": " << out.message;
        ASSERT_EQ(out.targets.size(), 8u);
        for (const TWallCornerTarget& t : out.targets)
            EXPECT_LE(wall.Miss(t), 1.0) << seed << " box " << t.box << " output " << t.output;
        ASSERT_EQ(out.corners.size(), 8u);
        for (const TWallCornerResult& c : out.corners) EXPECT_TRUE(c.converged);
        // Both boxes move in the same rounds: each round reports each box.
        int rounds[2] = {0, 0};
        for (const TWallBoxProgress& p : recorder.progress)
            if (p.round > 0) ++rounds[p.box == "a" ? 0 : 1];
        EXPECT_GT(rounds[0], 3);
        EXPECT_EQ(rounds[0], rounds[1]);
        EXPECT_EQ(out.rounds, rounds[0]);
        // Every corner frame went to the run's index; the setting's shift mode is back on.
        for (int b = 0; b < 2; ++b) EXPECT_TRUE(wall.Rig(b).setting.ShiftMode[0]);
        EXPECT_EQ(BoxValues(wall.Rig(1).box, 1), otherIndex);
    }
}

TEST(WallAlign, WithoutWallCornersTheRowIsMadeRegularWhereItStands) {
    WallRig wall(2, 2, 5, false);  // one row of four outputs
    WallCamera camera(wall);
    const TWallAlignOutcome out = Align(wall, camera);
    ASSERT_EQ(out.status, TWallAlignStatus::Done) << out.message;
    ASSERT_TRUE(out.wallToCamera.has_value());
    // Each output's top-left ends on its left neighbour's top-right, all on one line.
    std::map<std::pair<std::string, int>, TPoint> at;
    for (const TWallCornerTarget& t : out.targets) {
        EXPECT_LE(wall.Miss(t), 1.0);
        at[{t.box, t.output * 2 + int(t.corner)}] = t.target;
    }
    EXPECT_NEAR(at[{"a", 2 * 2}].x, at[{"a", 1 * 2 + 1}].x, 1e-6);
    EXPECT_NEAR(at[{"b", 1 * 2}].y, at[{"a", 2 * 2 + 1}].y, 1e-6);
}

TEST(WallAlign, ATargetOutOfRangeIsNamedBeforeAnyCornerMoves) {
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
    EXPECT_TRUE(out.corners.empty());
    EXPECT_EQ(BoxValues(wall.Rig(0).box, kIndex), before);
}

TEST(WallAlign, ABoxWhoseLineGoesIsNamedAndPutBackWhileTheOthersFinish) {
    WallRig wall(2, 2, 4);
    wall.UseWallCorners();
    OperationRig& lost = wall.Rig(1);
    // The line goes 60 frames into the corners' moves (after the read and the probes).
    lost.port.alterReply = [&lost](int frame, TCommandFrame&) {
        if (frame == 40) lost.port.open = false;
    };
    WallCamera camera(wall);
    const TWallAlignOutcome out = Align(wall, camera);
    EXPECT_EQ(out.status, TWallAlignStatus::BoxesFailed) << out.message;
    const TWallBoxResult& a = BoxResult(out, "a");
    EXPECT_EQ(a.state, TWallBoxState::Done) << a.message;
    const TWallBoxResult& b = BoxResult(out, "b");
    EXPECT_EQ(b.state, TWallBoxState::Failed);
    EXPECT_EQ(b.kind, TSiteKind::PortFailed);
    EXPECT_NE(out.message.find("box \"b\""), std::string::npos) << out.message;
    for (const TWallCornerTarget& t : out.targets)
        if (t.box == "a") EXPECT_LE(wall.Miss(t), 1.0);
}

TEST(WallAlign, ABoxThatStopsAnsweringIsNamed) {
    WallRig wall(2, 2, 6);
    wall.UseWallCorners();
    wall.Rig(0).port.silentAfter = 22 + 8 + 40;  // still takes the moves in
    WallCamera camera(wall);
    const TWallAlignOutcome out = Align(wall, camera);
    EXPECT_EQ(out.status, TWallAlignStatus::BoxesFailed);
    const TWallBoxResult& a = BoxResult(out, "a");
    EXPECT_EQ(a.state, TWallBoxState::Failed);
    EXPECT_EQ(a.kind, TSiteKind::NoAnswer) << a.message;
    EXPECT_EQ(BoxResult(out, "b").state, TWallBoxState::Done);
}

TEST(WallAlign, MarkersShownTwiceOrNotSeenStopTheRunNamingTheBox) {
    struct Case {
        std::map<int, int> showsAs;
        std::set<int> hidden;
        std::string says;
    };
    const std::vector<Case> cases{
        {{{1, 0}}, {}, "The markers of box \"a\" are seen 4 times"},
        {{}, {1}, "Markers not found: box \"b\": 2 of 2 top-left markers"},
    };
    for (const Case& c : cases) {
        WallRig wall(2, 2, 1, false);
        const TFieldValues before = BoxValues(wall.Rig(1).box, kIndex);
        wall.UseWallCorners();
        WallCamera camera(wall);
        camera.showsAs = c.showsAs;
        camera.hidden = c.hidden;
        const TWallAlignOutcome out = Align(wall, camera);
        EXPECT_EQ(out.status, TWallAlignStatus::CameraFailed);
        EXPECT_NE(out.message.find(c.says), std::string::npos) << out.message;
        EXPECT_EQ(BoxValues(wall.Rig(1).box, kIndex), before);
    }
}

TEST(WallAlign, StopPutsEveryBoxBackOnItsStartValues) {
    WallRig wall(2, 2, 2);
    wall.UseWallCorners();
    const TFieldValues a = BoxValues(wall.Rig(0).box, kIndex),
                       b = BoxValues(wall.Rig(1).box, kIndex);
    WallCamera camera(wall);
    Recorder recorder;
    recorder.stopAfterRound = 4;
    const TWallAlignOutcome out = Align(wall, camera, &recorder);
    EXPECT_EQ(out.status, TWallAlignStatus::Stopped) << out.message;
    EXPECT_EQ(BoxValues(wall.Rig(0).box, kIndex), a);
    EXPECT_EQ(BoxValues(wall.Rig(1).box, kIndex), b);
}

TEST(WallAlign, RefusesWhatNoCameraRunCanDo) {
    WallRig wall(2, 2, 1);
    WallCamera camera(wall);
    EXPECT_EQ(Align(wall, camera, nullptr, {"nope"}).status, TWallAlignStatus::Refused);
    // The 26th box of a site shows no markers of its own.
    while (wall.site.boxes.size() < 26) {
        TSiteBox extra = wall.site.boxes.back();
        extra.name = "box" + std::to_string(wall.site.boxes.size() + 1);
        extra.port = "/dev/" + extra.name;
        wall.site.boxes.push_back(extra);
    }
    const TWallAlignOutcome out = Align(wall, camera, nullptr, {"a", "box26"});
    EXPECT_EQ(out.status, TWallAlignStatus::Refused);
    EXPECT_NE(out.message.find("\"box26\" is box 26"), std::string::npos) << out.message;
    EXPECT_EQ(camera.pictures, 0);
}

}  // namespace
}  // namespace trevok::site
