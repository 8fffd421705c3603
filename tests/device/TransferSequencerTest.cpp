/*
 * Runs whole read, write and reset sequences of the device link on a test rig and checks what is
 * sent, stored and shown. A starter sends the first frame; after that, one reply runs one step,
 * which stores or sends a value and normally moves the step number on. Reads use steps 0 to 21,
 * writes 100 to 130, and 200 is left behind by commands outside a sequence. The tests compare the
 * rig's log, the written frames, the view and the step number.
 */
#include "device/TransferSequencer.h"

#include <gtest/gtest.h>

#include "DeviceLinkRig.h"
#include "device/RealTimeSender.h"

using namespace trevok;
using namespace trevok::testing;

namespace {

// Listed in the order the steps send them: X, Y, U and V of one output before the next output. The
// fifth character is the memory index, the sixth the output.
const char* const kCornerReads[16] = {"S00XAAR000", "S00YAAR000", "S00UAAR000", "S00VAAR000",
                                      "S00XABR000", "S00YABR000", "S00UABR000", "S00VABR000",
                                      "S00XACR000", "S00YACR000", "S00UACR000", "S00VACR000",
                                      "S00XADR000", "S00YADR000", "S00UADR000", "S00VADR000"};

// A distinct in-range value per corner, so a value stored into the wrong field shows.
int CornerValue(int i) { return 100 + 37 * i; }

// The box's answer to the read at step `step`, carrying `value`.
std::string ReadReply(int step, int value) {
    // Both forms are ten characters long. The letters may stay the same because a value is stored
    // by step number, not by what the reply names: S00XAA0137 at step 1 still lands in the second
    // corner field.
    return step < 16 ? "S00XAA" + Digits4(value) : "S00HRA+" + Digits3(value);
}

}  // namespace

TEST(TransferSequencer, FullReadStoresEveryValueAndEndsQuietly) {
    DeviceLinkRig r;
    r.port.open = true;
    r.link.Read();
    EXPECT_TRUE(r.view.panelVisible);
    EXPECT_TRUE(r.timer.active);
    EXPECT_EQ(r.view.progressMin, 0);
    EXPECT_EQ(r.view.progressMax, 19);

    // Warp and loop replies; LR 9 lies above its range and must be clamped to 5.
    const int tail[6] = {150, 75, 30, 70, 9, 321};
    for (int step = 0; step < 22; ++step)
        r.Answer(ReadReply(step, step < 16 ? CornerValue(step) : tail[step - 16]));

    // The starter sends the first read with no pause after it; each later read is sent by the step
    // that handled the previous reply, and a pause of 30 follows it.
    EventLog expected{"clear", kCornerReads[0]};
    for (int i = 1; i < 16; ++i) expected.insert(expected.end(), {kCornerReads[i], "pause 30"});
    for (const char* f :
         {"S00HRAR000", "S00VRAR000", "S00HPAR000", "S00VPAR000", "S00MLRR000", "S00MLTR000"})
        expected.insert(expected.end(), {f, "pause 30"});
    expected.push_back("pause 500");
    EXPECT_EQ(r.log, expected);

    for (int i = 0; i < 16; ++i) EXPECT_EQ(r.setting.GetValue(FieldAt(i)), CornerValue(i)) << i;
    EXPECT_EQ(r.setting.GetValue(Field::WRH), 150);
    EXPECT_EQ(r.setting.GetValue(Field::WRV), 75);
    EXPECT_EQ(r.setting.GetValue(Field::WPH), 30);
    EXPECT_EQ(r.setting.GetValue(Field::WPV), 70);
    EXPECT_EQ(r.setting.GetValue(Field::LR), 5);
    EXPECT_EQ(r.setting.GetValue(Field::LT), 321);

    // The starter sets position 0 and step 0 reports it again. The last two positions, 20 and 21,
    // lie above the maximum of 19.
    std::vector<int> positions{0};
    for (int s = 0; s <= 21; ++s) positions.push_back(s);
    EXPECT_EQ(r.view.positions, positions);
    EXPECT_FALSE(r.view.panelVisible);
    EXPECT_FALSE(r.timer.active);
    EXPECT_EQ(r.Step(), 21);
    // Started by the read, restarted by every reply while the panel was shown.
    EXPECT_EQ(r.timer.starts, 1 + 22);

    // A stray reply at the end step runs it again: LT is stored and the pause repeats.
    r.log.clear();
    r.Answer(ReadReply(21, 17));
    EXPECT_EQ(r.setting.GetValue(Field::LT), 17);
    EXPECT_EQ(r.log, (EventLog{"pause 500"}));
}

TEST(TransferSequencer, FullWriteThenReadShowsStaleTemplateContent) {
    DeviceLinkRig r;
    r.port.open = true;
    r.link.SelectIndex(9);  // memory index J
    for (int i = 0; i < 16; ++i) r.setting.SetValue(FieldAt(i), CornerValue(i));
    r.setting.SetValue(Field::WRH, 25);
    r.setting.SetValue(Field::WRV, 200);
    r.setting.SetValue(Field::WPH, 7);
    r.setting.SetValue(Field::WPV, 93);
    r.setting.SetValue(Field::LR, 5);
    r.setting.SetValue(Field::LT, 600);

    r.link.Write();
    EXPECT_EQ(r.view.progressMin, 100);
    EXPECT_EQ(r.view.progressMax, 128);
    r.AnswerUntilQuiet();

    EventLog expected{"clear", "S00MMB+001"};
    const char letters[] = "XYUV";
    // Four corners per output: i = 6 gives letter U, output B and 100 + 37 * 6 = 322, so the frame
    // is S00UJB0322.
    for (int i = 0; i < 16; ++i) {
        const std::string f = std::string("S00") + letters[i % 4] + 'J' +
                              static_cast<char>('A' + i / 4) + Digits4(CornerValue(i));
        expected.insert(expected.end(), {f, "pause 30"});
    }
    // S00MMB+000, the counterpart of the opening S00MMB+001, goes out between HP and VP, not after
    // the last value, so three more frames follow it.
    for (const char* f : {"S00HRJ+025", "S00VRJ+200", "S00HPJ+007", "S00MMB+000", "S00VPJ+093",
                          "S00MLR+005", "S00MLT+600"})
        expected.insert(expected.end(), {f, "pause 30"});
    expected.push_back("pause 500");
    EXPECT_EQ(r.log, expected);
    EXPECT_EQ(r.port.written.size(), 24u);
    // The step numbers have gaps: 104, 106, 110, 112, 116, 118 and 122 do not run here. The first
    // 100 comes from the starter.
    EXPECT_EQ(r.view.positions,
              (std::vector<int>{100, 100, 101, 102, 103, 105, 107, 108, 109, 111, 113, 114, 115,
                                117, 119, 120, 121, 123, 124, 125, 126, 127, 128, 129, 130}));
    EXPECT_FALSE(r.view.panelVisible);
    EXPECT_FALSE(r.timer.active);
    EXPECT_EQ(r.Step(), 130);

    // The next read sends R000 in its corner reads and the last warp digits written (WPV 093).
    r.port.written.clear();
    r.link.Read();
    r.AnswerUntilQuiet("S00XAA0000");
    ASSERT_EQ(r.port.written.size(), 22u);
    EXPECT_EQ(FrameText(r.port.written[0]), "S00XJAR000");
    EXPECT_EQ(FrameText(r.port.written[15]), "S00VJDR000");
    EXPECT_EQ(FrameText(r.port.written[16]), "S00HRJR093");
    EXPECT_EQ(FrameText(r.port.written[19]), "S00VPJR093");
}

// Real-time changes and sequences fill in the same frame templates, so digits left by one can turn
// up in frames of the other.
TEST(TransferSequencer, RealTimeChangesShareTheTemplatesWithTheSequences) {
    DeviceLinkRig r;
    r.port.open = true;
    TRealTimeSender sender(r.setting, r.link, r.port, r.pause, r.view, [] { return true; });
    r.link.SelectIndex(2);  // index C
    r.setting.SetValue(Field::WRH, 150);
    sender.RealTimeSend(Field::WRH);
    r.setting.SetValue(Field::TLX2, 640);
    sender.RealTimeSend(Field::TLX2);
    EXPECT_EQ(r.Step(), 200);

    // The read starts its corner reads from R000 but keeps the warp digits sent in real time.
    r.port.written.clear();
    r.link.Read();
    r.AnswerUntilQuiet("S00XAA0000");
    ASSERT_EQ(r.port.written.size(), 22u);
    // TLX2 was just sent as 640, yet its read carries R000, while the warp reads repeat the 150 of
    // WRH, even for WRV, which was not sent.
    EXPECT_EQ(FrameText(r.port.written[4]), "S00XCBR000");
    EXPECT_EQ(FrameText(r.port.written[16]), "S00HRCR150");
    EXPECT_EQ(FrameText(r.port.written[17]), "S00VRCR150");

    // A write after a real-time change puts the direction back to '+' and every digit in place.
    r.setting.SetValue(Field::LR, 4);
    sender.RealTimeSend(Field::LR);
    r.port.written.clear();
    r.link.Write();
    r.AnswerUntilQuiet();
    ASSERT_EQ(r.port.written.size(), 24u);
    EXPECT_EQ(FrameText(r.port.written[17]), "S00HRC+025");  // the read stored 0, clamped to 25
    EXPECT_EQ(FrameText(r.port.written[22]), "S00MLR+004");
}

// A write takes no snapshot at its start: each step reads its field when it runs, so an edit made
// meanwhile is sent only if its step is still to come.
TEST(TransferSequencer, WriteTakesEachValueWhenItsStepRuns) {
    DeviceLinkRig r;
    r.port.open = true;
    r.link.Write();
    r.Answer("S00MMB+001");                // step 100 sends TLX1
    r.setting.SetValue(Field::TLX1, 500);  // too late for this write
    r.setting.SetValue(Field::WPH, 12);    // its step has not come yet
    r.AnswerUntilQuiet();
    // Frame 0 is the opening frame, 1 to 16 are corners, then come HR, VR and HP, which puts WPH
    // at 19.
    EXPECT_EQ(FrameText(r.port.written[1]), "S00XAA0000");
    EXPECT_EQ(FrameText(r.port.written[19]), "S00HPA+012");
}

// Reset puts the defaults into the settings even with a closed port; with an open one it also
// sends them, frame by frame, as a write does.
TEST(TransferSequencer, ResetSetsDefaultsAndWritesThem) {
    DeviceLinkRig r;
    r.setting.SetValue(Field::TLX3, 800);
    r.setting.SetValue(Field::TRX2, 5);
    r.setting.SetValue(Field::LT, 44);

    // Closed port: the values are reset and nothing is sent.
    r.link.Reset();
    EXPECT_EQ(r.setting.GetValue(Field::TLX3), 0);
    EXPECT_EQ(r.setting.GetValue(Field::TRX2), 1920);
    EXPECT_EQ(r.setting.GetValue(Field::LT), 0);
    EXPECT_TRUE(r.log.empty());
    EXPECT_FALSE(r.view.panelVisible);

    r.port.open = true;
    r.setting.SetValue(Field::WPV, 99);
    r.link.Reset();
    EXPECT_EQ(r.view.progressMax, 127);
    EXPECT_EQ(r.view.progressMin, 100);
    EXPECT_TRUE(r.view.panelVisible);
    EXPECT_TRUE(r.timer.active);
    r.AnswerUntilQuiet();

    EventLog expected{"clear", "S00MMB+001"};
    for (int n = 0; n < 4; ++n) {
        const char out = static_cast<char>('A' + n);
        // The underscore at index 5 holds the place of the output letter. The U corner defaults to
        // 1920 and the other three to 0.
        for (std::string f : {"S00XA_0000", "S00YA_0000", "S00UA_1920", "S00VA_0000"}) {
            f[5] = out;
            expected.insert(expected.end(), {f, "pause 30"});
        }
    }
    for (const char* f : {"S00HRA+100", "S00VRA+100", "S00HPA+050", "S00MMB+000", "S00VPA+050",
                          "S00MLR+000", "S00MLT+000"})
        expected.insert(expected.end(), {f, "pause 30"});
    expected.push_back("pause 500");
    EXPECT_EQ(r.log, expected);
    EXPECT_FALSE(r.view.panelVisible);
}

// With one output, the steps jump over the corners of outputs 2 to 4: from 3 to 16 in a read and
// from 103 to 123 in a write.
TEST(TransferSequencer, SingleOutputModelCoversOutputOneOnly) {
    DeviceLinkRig r;
    r.port.open = true;
    r.link.ApplyModel(kSingleOutputModelNumber);
    ASSERT_TRUE(r.link.State().SingleOutputModel);

    r.link.Read();
    // Each step applies its own range to the same 10: corners, WP fields and LT keep it, WR fields
    // raise it to 25 and LR lowers it to 5. The write below sends these values back.
    r.AnswerUntilQuiet("S00XAA0010");
    std::vector<std::string> frames;
    for (const auto& f : r.port.written) frames.push_back(FrameText(f));
    EXPECT_EQ(frames, (std::vector<std::string>{
                          "S00XAAR000", "S00YAAR000", "S00UAAR000", "S00VAAR000", "S00HRAR000",
                          "S00VRAR000", "S00HPAR000", "S00VPAR000", "S00MLRR000", "S00MLTR000"}));
    EXPECT_EQ(r.view.positions, (std::vector<int>{0, 0, 1, 2, 3, 16, 17, 18, 19, 20, 21}));
    // Outputs 2 to 4 were not touched.
    EXPECT_EQ(r.setting.GetValue(Field::TLX2), 0);
    EXPECT_EQ(r.setting.GetValue(Field::TRX4), 1920);

    r.port.written.clear();
    r.view.positions.clear();
    r.link.Write();
    r.AnswerUntilQuiet();
    frames.clear();
    for (const auto& f : r.port.written) frames.push_back(FrameText(f));
    EXPECT_EQ(frames,
              (std::vector<std::string>{"S00MMB+001", "S00XAA0010", "S00YAA0010", "S00UAA0010",
                                        "S00VAA0010", "S00HRA+025", "S00VRA+025", "S00HPA+010",
                                        "S00MMB+000", "S00VPA+010", "S00MLR+005", "S00MLT+010"}));
    EXPECT_EQ(r.view.positions,
              (std::vector<int>{100, 100, 101, 102, 103, 123, 124, 125, 126, 127, 128, 129, 130}));
}

// A time-out hides the panel and stops the timer but leaves the step number alone, so a late reply
// still finds its step and the sequence can finish.
TEST(TransferSequencer, TimeOutReportsOnceAndALateReplyCarriesOn) {
    DeviceLinkRig r;
    r.port.open = true;
    r.link.Read();
    r.link.OnReplyTimeout();
    EXPECT_EQ(r.view.timeoutMessages, 1);
    EXPECT_FALSE(r.view.panelVisible);
    EXPECT_FALSE(r.timer.active);
    EXPECT_EQ(r.Step(), 0);
    r.link.OnReplyTimeout();  // a stopped timer reports nothing more
    EXPECT_EQ(r.view.timeoutMessages, 1);

    // The late reply runs step 0; the read goes on without panel and without time-out.
    const int starts = r.timer.starts;
    r.AnswerUntilQuiet("S00XAA0321");
    EXPECT_EQ(r.Step(), 21);
    EXPECT_EQ(r.port.written.size(), 22u);
    EXPECT_EQ(r.setting.GetValue(Field::TLX1), 321);
    EXPECT_EQ(r.timer.starts, starts);
    EXPECT_FALSE(r.timer.active);
    EXPECT_EQ(r.view.timeoutMessages, 1);
}

TEST(TransferSequencer, LateReplyWhileTheMessageIsUpStartsNoNewTimeOut) {
    DeviceLinkRig r;
    r.port.open = true;
    r.link.Write();
    // These replies arrive before OnReplyTimeout has returned. Steps 100 and 101 both run, but
    // neither may leave the timer running, or the same operation could time out twice.
    r.view.whileMessageShown = [&r] {
        r.Answer("S00MMB+001");
        r.Answer("S00XAA0000");
    };
    r.link.OnReplyTimeout();
    EXPECT_EQ(r.Step(), 102);
    EXPECT_FALSE(r.timer.active);
    EXPECT_FALSE(r.view.panelVisible);
    r.view.whileMessageShown = nullptr;
    r.link.OnReplyTimeout();
    EXPECT_EQ(r.view.timeoutMessages, 1);
}

TEST(TransferSequencer, WritePressedDuringAReadTakesOverTheLine) {
    DeviceLinkRig r;
    r.port.open = true;
    r.link.Read();
    r.port.Receive("S00XA");  // part of the read's reply is already waiting
    r.link.Write();
    // Starting the write clears the waiting input. Left in place, the five bytes would sit in
    // front of the next reply and shift its value.
    EXPECT_EQ(r.port.BytesWaiting(), 0u);
    EXPECT_EQ(r.Step(), 100);
    // The read's reply, arriving now, is taken as the answer to the hold frame.
    r.Answer("S00XAA1234");
    // Step 100 stores nothing from the reply; it only sends TLX1, so 1234 is dropped and TLX1 goes
    // out as 0000.
    EXPECT_EQ(r.setting.GetValue(Field::TLX1), 0);
    EXPECT_EQ(r.log.back(), "pause 30");
    EXPECT_EQ(FrameText(r.port.written.back()), "S00XAA0000");
    EXPECT_EQ(r.Step(), 101);
    EXPECT_TRUE(r.view.panelVisible);
}

// Fewer than 12 bytes, one ten-character reply with its line end, stay waiting. From 12 on, up to
// 512 are taken and one step runs, however many replies they hold: 600 leaves 88.
TEST(TransferSequencer, ReceiveTriggerTakesWhatIsWaitingUpToTheBuffer) {
    struct Case {
        std::size_t bytes;
        bool runs;
        std::size_t left;
    };
    for (const Case c :
         {Case{11, false, 11}, Case{12, true, 0}, Case{24, true, 0}, Case{600, true, 88}}) {
        DeviceLinkRig r;
        r.port.open = true;
        r.link.Read();
        std::string bytes;
        // The replies count up from 640, so storing a later one would show as 641 or more.
        for (int i = 0; bytes.size() < c.bytes; ++i) bytes += Reply("S00XAA" + Digits4(640 + i));
        bytes.resize(c.bytes);
        r.port.Receive(bytes);
        const int starts = r.timer.starts;
        r.link.OnBytes();
        EXPECT_EQ(r.port.BytesWaiting(), c.left) << c.bytes;
        EXPECT_EQ(r.Step(), c.runs ? 1 : 0) << c.bytes;
        EXPECT_EQ(r.timer.starts, c.runs ? starts + 1 : starts) << c.bytes;
        // Only the first reply's value counts.
        EXPECT_EQ(r.setting.GetValue(Field::TLX1), c.runs ? 640 : 0) << c.bytes;
    }
}

TEST(TransferSequencer, ShortReplyWaitsForTheRestAndShiftsTheValue) {
    DeviceLinkRig r;
    r.port.open = true;
    r.link.Read();
    r.port.Receive("0\r\n");  // the tail of some earlier frame
    r.link.OnBytes();
    EXPECT_EQ(r.Step(), 0);
    r.Answer("S00XAA0777");  // 15 bytes now wait; the value positions hold "XAA0"
    EXPECT_EQ(r.Step(), 1);
    // The value is taken from offsets 6 to 9 of the waiting bytes, wherever a frame starts.
    // Subtracting '0' from X, A, A and 0 gives 40 * 1000 + 17 * 100 + 17 * 10 + 0 = 41870.
    EXPECT_EQ(r.setting.GetValue(Field::TLX1), 1920);  // 41870, clamped to the maximum
}

TEST(TransferSequencer, FrameReceivedGoesThroughTheDispatcher) {
    DeviceLinkRig r;
    r.port.open = true;
    int dispatched = 0;
    r.link.SetFrameReceivedDispatcher([&] {
        ++dispatched;
        r.link.RunSequenceStep();
    });
    r.link.Read();
    r.Answer("S00XAA0042");
    EXPECT_EQ(dispatched, 1);
    EXPECT_EQ(r.setting.GetValue(Field::TLX1), 42);
}

// A step stores the reply's value, then writes the next frame, and moves the step number on only
// after that write succeeds. Failing at step 1 therefore leaves TLY1 at 200 and the step at 1.
TEST(TransferSequencer, FailedWriteEndsTheOperationAndKeepsTheValue) {
    DeviceLinkRig r;
    r.port.open = true;
    r.link.Read();
    r.Answer("S00XAA0100");
    r.port.failWritesWith = "Input/output error";
    r.port.Receive(Reply("S00YAA0200"));
    try {
        r.link.OnBytes();
        FAIL() << "the port error must reach the caller";
    } catch (const PortError& e) {
        EXPECT_STREQ(e.what(), "Input/output error");
    }
    EXPECT_EQ(r.setting.GetValue(Field::TLY1), 200);
    EXPECT_EQ(r.Step(), 1);
    // The failure has been reported; no time-out message follows it.
    EXPECT_FALSE(r.view.panelVisible);
    EXPECT_FALSE(r.timer.active);
    r.link.OnReplyTimeout();
    EXPECT_EQ(r.view.timeoutMessages, 0);

    // The same when the starter's own frame cannot be written.
    EXPECT_THROW(r.link.Write(), PortError);
    EXPECT_FALSE(r.view.panelVisible);
    EXPECT_FALSE(r.timer.active);
}

TEST(TransferSequencer, StartersSetPanelProgressAndTimerInTheirOwnOrder) {
    // The progress bar clamps its position into its range, so the order of position,
    // maximum and minimum decides what the bar shows when a new operation starts.
    struct Case {
        const char* name;
        void (TDeviceLink::*start)();
        EventLog order;
    };
    // On a bar still ranging from 0 to 19, position 100 is held to 19. A read lowers the minimum
    // before setting position 0, so 0 fits at once. Reset sends its frame before timer and panel
    // start.
    const Case cases[] = {
        {"read",
         &TDeviceLink::Read,
         {"clear", "min 0", "position 0", "max 19", "panel show", "timer start",
          "write S00XAAR000"}},
        {"write",
         &TDeviceLink::Write,
         {"clear", "panel show", "timer start", "write S00MMB+001", "position 100", "max 128",
          "min 100"}},
        {"reset",
         &TDeviceLink::Reset,
         {"clear", "write S00MMB+001", "position 100", "max 127", "min 100", "timer start",
          "panel show"}},
    };
    for (const Case& c : cases) {
        DeviceLinkRig r;
        r.port.open = true;
        (r.link.*c.start)();
        EXPECT_EQ(r.order, c.order) << c.name;
    }
}

// Reset writes its first frame before it shows the panel or starts the timer, so when that write
// fails, the panel and timer to be ended are those of the read.
TEST(TransferSequencer, ResetWhoseHoldFrameFailsEndsTheRunningRead) {
    DeviceLinkRig r;
    r.port.open = true;
    r.link.Read();
    r.port.failWritesWith = "Input/output error";
    EXPECT_THROW(r.link.Reset(), PortError);
    // The error has been shown; the read it cut off must not time out on top of it.
    EXPECT_FALSE(r.view.panelVisible);
    EXPECT_FALSE(r.timer.active);
    r.link.OnReplyTimeout();
    EXPECT_EQ(r.view.timeoutMessages, 0);
}

TEST(TransferSequencer, ProfileCommandsSendOneFrameOutsideAnySequence) {
    struct Case {
        int tag;
        bool load;
        const char* wire;
    };
    for (const Case c :
         {Case{2, true, "S00PFL+002"}, Case{4, false, "S00PFX+004"}, Case{0, true, "S00PFL+000"}}) {
        DeviceLinkRig r;
        r.link.SelectProfileIndex(c.tag);
        c.load ? r.link.LoadProfile() : r.link.SaveProfile();
        EXPECT_TRUE(r.log.empty()) << "closed port sends nothing";

        r.port.open = true;
        c.load ? r.link.LoadProfile() : r.link.SaveProfile();
        EXPECT_EQ(r.log, (EventLog{"clear", c.wire}));
        // Step 200 belongs to no sequence, so the box's answer has no step to run: nothing is
        // stored and no further frame goes out.
        EXPECT_EQ(r.Step(), 200);
        EXPECT_FALSE(r.view.panelVisible);
        EXPECT_FALSE(r.timer.active);
        EXPECT_TRUE(r.view.positions.empty());

        // The box's answer is taken in and ignored.
        r.log.clear();
        r.Answer("S00PFL+000");
        EXPECT_TRUE(r.log.empty());
        EXPECT_EQ(r.Step(), 200);
    }
}

// A refused start leaves no trace in the log, the panel, the timer or the step number.
TEST(TransferSequencer, ReadWriteAndProfileNeedAnOpenPort) {
    DeviceLinkRig r;
    r.link.Read();
    r.link.Write();
    EXPECT_TRUE(r.log.empty());
    EXPECT_FALSE(r.view.panelVisible);
    EXPECT_FALSE(r.timer.active);
    EXPECT_EQ(r.Step(), 0);
}
