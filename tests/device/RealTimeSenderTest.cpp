/*
 * Checks that changing one setting sends its frame to the box at once, and when such sending is
 * allowed. The fakes for port and pause write into one shared log, so a test compares frames and
 * waits as a single ordered list. A test opens the port, sets a value in the shared setting and
 * then calls the sender, which takes the value from there.
 */
#include "device/RealTimeSender.h"

#include <gtest/gtest.h>

#include "support/FakeDevice.h"
#include "support/StepFixture.h"

using namespace trevok;
using namespace trevok::testing;

namespace {
struct Rig {
    EventLog log;
    TAlignSetting setting;
    FakeComPort port{log};
    RecordingPause pause{log};
    FakeSequencerView view{log};
    FakeReplyTimer timer;
    RecordingControls controls;
    FakeConnectionView connection;
    TDeviceLink link{setting, port, pause, timer, view, controls, connection};
    bool realTime = true;
    // The lambda reads the member at each call, so a test can switch the mode after the sender is
    // built.
    TRealTimeSender sender{setting, link, port, pause, view, [this] { return realTime; }};
};
}  // namespace

TEST(RealTimeSender, ConditionNeedsOpenPortTickedModeAndHiddenPanel) {
    Rig r;
    EXPECT_FALSE(r.sender.RealTimeConditionHolds());
    r.port.open = true;
    EXPECT_TRUE(r.sender.RealTimeConditionHolds());
    r.view.panelVisible = true;
    EXPECT_FALSE(r.sender.RealTimeConditionHolds());
    r.view.panelVisible = false;
    r.realTime = false;
    EXPECT_FALSE(r.sender.RealTimeConditionHolds());
}

TEST(RealTimeSender, WarpAndLoopFramesWithTenMillisecondPauses) {
    Rig r;
    r.port.open = true;
    TStepFixture::PlaceAt(r.link, 17);
    struct Case {
        char index;
        Field f;
        std::int32_t v;
        const char* wire;
    };
    const Case cases[] = {{'A', Field::WRH, 100, "S00HRA+100"},
                          {'C', Field::WPV, 50, "S00VPC+050"},
                          {'A', Field::LR, 3, "S00MLR+003"},
                          {'A', Field::LT, 120, "S00MLT+120"},
                          {'A', Field::WRV, 25, "S00VRA+025"}};
    for (const Case& c : cases) {
        // The log is compared whole, so it must start empty for each case, and selecting an index
        // or setting a value must log nothing.
        r.log.clear();
        // Indices count from zero: 'C' gives 2, and its frame "S00VPC+050" carries the letter C.
        r.link.SelectIndex(c.index - 'A');
        r.setting.SetValue(c.f, c.v);
        r.sender.RealTimeSend(c.f);
        EXPECT_EQ(r.log, (EventLog{c.wire, "pause 10"}));
        EXPECT_EQ(r.link.Step(), 200);
    }
}

TEST(RealTimeSender, CornerFramesCarryHoldFramesOnlyInShiftMode) {
    Rig r;
    r.port.open = true;
    r.setting.SetValue(Field::TLX2, 143);
    r.sender.RealTimeSend(Field::TLX2);
    EXPECT_EQ(r.log, (EventLog{"S00XAB0143", "pause 60"}));

    r.log.clear();
    r.setting.ShiftMode[0] = true;
    r.setting.SetValue(Field::TRX1, 1810);
    r.sender.RealTimeSend(Field::TRX1);
    r.setting.SetValue(Field::TLX1, 110);
    r.sender.RealTimeSend(Field::TLX1);
    // Both sends land in one log: the +001 frame precedes the top-right value 1810, the +000 frame
    // the top-left value 110.
    EXPECT_EQ(r.log, (EventLog{"S00MMB+001", "pause 10", "S00UAA1810", "pause 60", "S00MMB+000",
                               "pause 10", "S00XAA0110", "pause 60"}));
}

TEST(RealTimeSender, FailedWriteThrowsAndSkipsTheRest) {
    Rig r;
    r.port.open = true;
    r.setting.ShiftMode[0] = true;
    r.port.failWritesWith = "Input/output error";
    EXPECT_THROW(r.sender.RealTimeSend(Field::TLX1), PortError);
    // No pause at all shows that the very first write ended the send.
    EXPECT_TRUE(r.pause.pauses.empty());
}
