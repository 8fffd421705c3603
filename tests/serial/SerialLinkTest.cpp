// The device link end to end: TDeviceLink over TQtComPort on a real pseudo-terminal,
// with the emulated box answering.
#include <gtest/gtest.h>

#include <cstdio>

#include "LinkRig.h"
#include "device/RealTimeSender.h"

namespace trevok::testing {
namespace {

using namespace std::chrono_literals;

// The wire form of a full read of index `idx`; warp reads carry the last warp digits written.
std::vector<std::string> ReadFrames(char idx, bool single, const std::string& warpDigits = "000") {
    std::vector<std::string> f;
    for (char out = 'A'; out <= (single ? 'A' : 'D'); ++out)
        for (char c : std::string("XYUV")) f.push_back(std::string("S00") + c + idx + out + "R000");
    for (const char* w : {"HR", "VR", "HP", "VP"})
        f.push_back("S00" + std::string(w) + idx + "R" + warpDigits);
    f.push_back("S00MLRR000");
    f.push_back("S00MLTR000");
    return f;
}

std::vector<std::string> WriteFrames(char idx, bool single, const TAlignSetting& s) {
    std::vector<std::string> f{"S00MMB+001"};
    for (int out = 1; out <= (single ? 1 : 4); ++out)
        for (int slot = 0; slot < 4; ++slot) {
            const Field field = CornerField(out, slot);
            char buf[16];
            std::snprintf(buf, sizeof buf, "S00%c%c%c%04d", CornerLetter(field), idx,
                          OutputLetter(out), s.GetValue(field));
            f.push_back(buf);
        }
    auto warp = [&](const char* w, Field field) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "S00%s%c+%03d", w, idx, s.GetValue(field));
        f.push_back(buf);
    };
    warp("HR", Field::WRH);
    warp("VR", Field::WRV);
    warp("HP", Field::WPH);
    f.push_back("S00MMB+000");
    warp("VP", Field::WPV);
    char buf[16];
    std::snprintf(buf, sizeof buf, "S00MLR+00%d", s.GetValue(Field::LR));
    f.push_back(buf);
    std::snprintf(buf, sizeof buf, "S00MLT+%03d", s.GetValue(Field::LT));
    f.push_back(buf);
    return f;
}

// Distinct values for every field of an index, inside every range.
std::int32_t Sample(int i) {
    if (i < 16) return 100 + 37 * i;
    const std::int32_t rest[] = {150, 75, 20, 80, 3, 450};
    return rest[i - 16];
}

void Preload(sim::PtyBoxServer& server, int index) {
    server.WithBox([&](sim::BoxEmulator& box) {
        for (int i = 0; i < 20; ++i) box.SetValue(index, i, Sample(i));
        box.SetLoop(Sample(20), Sample(21));
        return 0;
    });
}

// Every frame a step sends waits for the 30 ms pause after the frame before it, counted from
// the end of that frame's write (the write returns once the frame is on the line). Measured
// on the program's side: the box's thread may be woken late on a loaded machine.
void ExpectPausedFrames(const std::vector<TimedWrites::Span>& writes, std::size_t from) {
    for (std::size_t i = from + 1; i + 1 < writes.size(); ++i) {
        const auto gap = std::chrono::duration_cast<std::chrono::microseconds>(writes[i + 1].begun -
                                                                               writes[i].returned);
        EXPECT_GE(gap, 30ms) << "frames " << i << " and " << i + 1 << " were written "
                             << gap.count() << " us apart";
    }
}

TEST(SerialLink, FullReadWriteAndResetByteForByte) {
    LinkRig rig;
    ASSERT_TRUE(rig.Connect());
    EXPECT_EQ(rig.FramesFrom(0), (std::vector<std::string>{"S00OPMR000", "S00MDNR001"}));
    Preload(rig.server, 1);
    rig.link.SelectIndex(1);

    std::size_t mark = rig.server.FrameCount();
    std::size_t writesMark = rig.timedPort.writes.size();
    ASSERT_TRUE(rig.RunRead());
    EXPECT_EQ(rig.FramesFrom(mark), ReadFrames('B', false));
    for (int i = 0; i < kFieldCount; ++i)
        EXPECT_EQ(rig.setting.GetValue(FieldAt(i)), Sample(i)) << FieldName(FieldAt(i));
    ExpectPausedFrames(rig.timedPort.writes, writesMark);
    EXPECT_EQ(rig.view.timeoutMessages, 0);

    for (int i = 0; i < kFieldCount; ++i) {
        const Field f = FieldAt(i);
        rig.setting.SetValue(f, rig.setting.Minimum(f) +
                                    (rig.setting.Maximum(f) - rig.setting.Minimum(f)) / (i + 2));
    }
    mark = rig.server.FrameCount();
    writesMark = rig.timedPort.writes.size();
    ASSERT_TRUE(rig.RunWrite());
    EXPECT_EQ(rig.FramesFrom(mark), WriteFrames('B', false, rig.setting));
    ExpectPausedFrames(rig.timedPort.writes, writesMark);
    rig.server.WithBox([&](sim::BoxEmulator& box) {
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(box.Value(1, i), rig.setting.GetValue(FieldAt(i))) << i;
        EXPECT_EQ(box.LoopRange(), rig.setting.GetValue(Field::LR));
        EXPECT_EQ(box.LoopTime(), rig.setting.GetValue(Field::LT));
        EXPECT_FALSE(box.Hold());
        return 0;
    });

    mark = rig.server.FrameCount();
    ASSERT_TRUE(rig.RunWrite(/*reset=*/true));
    EXPECT_EQ(rig.setting.GetValue(Field::TRX3), 1920);
    EXPECT_EQ(rig.FramesFrom(mark), WriteFrames('B', false, rig.setting));
    EXPECT_EQ(rig.view.timeoutMessages, 0);
    EXPECT_TRUE(rig.link.IsOpen());
}

TEST(SerialLink, SingleOutputModelReadsAndWritesTv1Only) {
    LinkRig rig(sim::BoxEmulator(2, 105));
    ASSERT_TRUE(rig.Connect());
    EXPECT_TRUE(rig.link.State().SingleOutputModel);
    Preload(rig.server, 0);

    std::size_t mark = rig.server.FrameCount();
    ASSERT_TRUE(rig.RunRead());
    EXPECT_EQ(rig.FramesFrom(mark), ReadFrames('A', true));
    EXPECT_EQ(rig.setting.GetValue(Field::TRY1), Sample(3));
    EXPECT_EQ(rig.setting.GetValue(Field::WRH), Sample(16));
    EXPECT_EQ(rig.setting.GetValue(Field::TLX2), 0);  // TV2 untouched

    mark = rig.server.FrameCount();
    ASSERT_TRUE(rig.RunWrite());
    EXPECT_EQ(rig.FramesFrom(mark), WriteFrames('A', true, rig.setting));
}

TEST(SerialLink, IdentificationSetsTheMaximaAndTheModel) {
    struct Row {
        int mode, model, maxX, maxY;
        bool single;
    };
    for (const Row& row : {Row{1, 100, 1280, 720, false}, Row{4, 105, 1024, 768, true},
                           Row{11, 104, 1920, 1080, false}}) {
        LinkRig rig(sim::BoxEmulator(row.mode, row.model));
        rig.setting.SetValue(Field::TRX1, 1920);
        ASSERT_TRUE(rig.Connect()) << row.mode;
        EXPECT_EQ(rig.setting.MaxX, row.maxX) << row.mode;
        EXPECT_EQ(rig.setting.MaxY, row.maxY) << row.mode;
        EXPECT_EQ(rig.setting.GetValue(Field::TRX1), row.maxX) << row.mode;
        EXPECT_EQ(rig.link.State().SingleOutputModel, row.single) << row.mode;
        EXPECT_EQ(rig.controls.enabled["TLX3Bar"], !row.single) << row.mode;
        EXPECT_EQ(rig.link.Step(), 301);
    }
}

TEST(SerialLink, RealTimeFramesDuringIdentificationDoNotHideTheModelReply) {
    // Real-time mode on: the lowered maxima move the top-right corners, and each move is
    // sent at once, while the output-mode step still runs.
    LinkRig rig(sim::BoxEmulator(1, 105));
    TRealTimeSender sender(rig.setting, rig.link, rig.port, rig.pause, rig.view,
                           [] { return true; });
    for (Field f : {Field::TRX1, Field::TRX2, Field::TRX3, Field::TRX4})
        rig.setting.SetHandler(f, [&sender, f] {
            if (sender.RealTimeConditionHolds()) sender.RealTimeSend(f);
        });
    ASSERT_TRUE(rig.Connect());
    RunFor(200ms);
    EXPECT_EQ(rig.FramesFrom(0),
              (std::vector<std::string>{"S00OPMR000", "S00UAA1280", "S00UAB1280", "S00UAC1280",
                                        "S00UAD1280", "S00MDNR001"}));
    EXPECT_TRUE(rig.link.State().SingleOutputModel);
    EXPECT_FALSE(rig.controls.enabled["TLX2Edit"]);
}

TEST(SerialLink, ProfileSaveAndLoadReachTheBox) {
    LinkRig rig;
    ASSERT_TRUE(rig.Connect());
    Preload(rig.server, 0);
    rig.link.SelectProfileIndex(2);
    const std::size_t mark = rig.server.FrameCount();
    rig.link.SaveProfile();
    ASSERT_TRUE(rig.server.WaitForFrames(mark + 1, 2s));
    rig.server.WithBox([](sim::BoxEmulator& box) {
        box.SetValue(0, 0, 1);
        return 0;
    });
    rig.link.LoadProfile();
    ASSERT_TRUE(rig.server.WaitForFrames(mark + 2, 2s));
    RunFor(100ms);  // the replies are taken in and ignored

    EXPECT_EQ(rig.FramesFrom(mark), (std::vector<std::string>{"S00PFX+002", "S00PFL+002"}));
    EXPECT_EQ(rig.server.WithBox([](sim::BoxEmulator& box) { return box.Value(0, 0); }), Sample(0));
    EXPECT_EQ(rig.link.Step(), 200);
    EXPECT_FALSE(rig.view.panelVisible);
}

TEST(SerialLink, NoReplyTimesOutOnceAndKeepsTheStep) {
    LinkRig rig(sim::BoxEmulator(), {.SilentAfter = 2});
    ASSERT_TRUE(rig.Connect());
    rig.link.Write();
    ASSERT_TRUE(RunUntil([&] { return rig.view.timeoutMessages > 0; }, 4s));
    EXPECT_FALSE(rig.view.panelVisible);
    EXPECT_EQ(rig.link.Step(), 100);
    RunFor(2500ms);
    EXPECT_EQ(rig.view.timeoutMessages, 1);
    EXPECT_EQ(rig.FramesFrom(2), (std::vector<std::string>{"S00MMB+001"}));
}

TEST(SerialLink, LateReplyAfterTheTimeOutCarriesOnToTheEnd) {
    // Frame 3 is the first read frame after the two identification queries.
    LinkRig rig(sim::BoxEmulator(), {.OnlyFrame = 3, .DelayMs = 2600});
    ASSERT_TRUE(rig.Connect());
    Preload(rig.server, 0);
    rig.link.Read();
    ASSERT_TRUE(RunUntil([&] { return rig.view.timeoutMessages > 0; }, 4s));
    EXPECT_EQ(rig.link.Step(), 0);
    ASSERT_TRUE(RunUntil([&] { return rig.link.Step() == 21; }, 5s));
    RunFor(2500ms);
    EXPECT_EQ(rig.view.timeoutMessages, 1);
    EXPECT_EQ(rig.FramesFrom(2), ReadFrames('A', false));
    EXPECT_EQ(rig.setting.GetValue(Field::LT), Sample(21));
}

// The reply time-out is 2000 ms, and a box that answers within it must be heard. A coarse
// timer would round its deadline by up to 5 % to share wake-ups: with this Qt, a 2000 ms one
// started 100 to 250 ms into a second fires about 100 ms early, one started 250 to 400 ms in
// about 100 ms late. The box sends the model reply at such a point and the read starts right
// after it, so the test does not depend on luck. The 80 ms on either side of the 2000 ms leave
// room for a loaded machine.
TEST(SerialLink, RepliesJustInsideTheTimeOutAreTaken) {
    LinkRig rig(sim::BoxEmulator(2, 105), {.PhaseFrame = 2, .PhaseMs = 175});
    ASSERT_TRUE(rig.Connect());
    Preload(rig.server, 0);
    rig.server.SetFaults({.DelayMs = 1920});  // every reply of the read
    const std::size_t mark = rig.server.FrameCount();
    rig.link.Read();
    ASSERT_TRUE(RunUntil([&] { return !rig.view.panelVisible; }, 40s));
    EXPECT_EQ(rig.view.timeoutMessages, 0);
    EXPECT_EQ(rig.link.Step(), 21);
    EXPECT_EQ(rig.FramesFrom(mark), ReadFrames('A', true));
    EXPECT_EQ(rig.setting.GetValue(Field::LT), Sample(21));
}

TEST(SerialLink, AReplyJustPastTheTimeOutIsReported) {
    LinkRig rig(sim::BoxEmulator(),
                {.OnlyFrame = 3, .DelayMs = 2080, .PhaseFrame = 2, .PhaseMs = 325});
    ASSERT_TRUE(rig.Connect());
    rig.link.Read();
    ASSERT_TRUE(RunUntil([&] { return !rig.view.panelVisible; }, 5s));
    EXPECT_EQ(rig.view.timeoutMessages, 1);
    EXPECT_EQ(rig.link.Step(), 0);  // reported before the reply came
}

TEST(SerialLink, TwoRepliesAtOnceRunOneStep) {
    LinkRig rig(sim::BoxEmulator(), {.OnlyFrame = 3, .DoubleReply = true});
    ASSERT_TRUE(rig.Connect());
    Preload(rig.server, 0);
    ASSERT_TRUE(rig.RunRead());
    EXPECT_EQ(rig.FramesFrom(2), ReadFrames('A', false));
    for (int i = 0; i < kFieldCount; ++i)
        EXPECT_EQ(rig.setting.GetValue(FieldAt(i)), Sample(i)) << i;
}

TEST(SerialLink, SixHundredBytesAtOnceRead512AndLeaveTheRestWaiting) {
    LinkRig rig(sim::BoxEmulator(), {.SilentAfter = 3, .OnlyFrame = 3, .ExtraBytes = 588});
    ASSERT_TRUE(rig.Connect());
    Preload(rig.server, 0);
    rig.link.Read();
    ASSERT_TRUE(RunUntil([&] { return rig.server.FrameCount() >= 4; }, 10s));
    RunFor(200ms);
    EXPECT_EQ(rig.link.Step(), 1);
    EXPECT_EQ(rig.setting.GetValue(Field::TLX1), Sample(0));
    EXPECT_EQ(rig.port.BytesWaiting(), 88u);
    EXPECT_EQ(rig.server.FrameCount(), 4u);
}

TEST(SerialLink, ElevenBytesRunNothing) {
    LinkRig rig(sim::BoxEmulator(), {.OnlyFrame = 3, .TruncateTo = 11});
    ASSERT_TRUE(rig.Connect());
    Preload(rig.server, 0);
    rig.link.Read();
    RunFor(500ms);
    EXPECT_EQ(rig.link.Step(), 0);
    EXPECT_EQ(rig.port.BytesWaiting(), 11u);
    EXPECT_EQ(rig.server.FrameCount(), 3u);
    EXPECT_EQ(rig.setting.GetValue(Field::TLX1), 0);
    EXPECT_TRUE(rig.view.panelVisible);
}

TEST(SerialLink, HangUpDuringAReadClosesThePortAndSaysSoOnce) {
    LinkRig rig(sim::BoxEmulator(), {.HangUpAfter = 8});
    ASSERT_TRUE(rig.Connect());
    rig.link.Read();
    ASSERT_TRUE(RunUntil([&] { return !rig.link.IsOpen(); }, 10s));
    // A flood of errors, or the reply time-out of the read the loss ended, would show up here.
    RunFor(2500ms);
    EXPECT_EQ(rig.view.timeoutMessages, 0);
    EXPECT_FALSE(rig.timer.IsActive());
    ASSERT_EQ(rig.connection.errors.size(), 1u);
    EXPECT_NE(rig.connection.errors[0].find("lost"), std::string::npos) << rig.connection.errors[0];
    EXPECT_EQ(rig.connection.shownClosed, 1);
    EXPECT_FALSE(rig.view.panelVisible);
    EXPECT_FALSE(rig.port.IsOpen());
    EXPECT_EQ(rig.server.FrameCount(), 8u);
}

}  // namespace
}  // namespace trevok::testing
