/*
 * Follows the warp and loop fields from a changed value to label or edit, bar and wire. They take
 * the same path through setting, editors and sender as the corner fields, but cause no redraw and
 * pause 10 instead of 60 after a frame. WRH, WRV and LR show their value in a label, while WPH,
 * WPV and LT have an edit whose typed text feeds back into the setting.
 */
#include <gtest/gtest.h>

#include <string>

#include "setting/EditorHarness.h"

using namespace trevok;
using namespace trevok::testing;

namespace {

class WarpLoopEditors : public ::testing::Test, public EditorHarness {};

}  // namespace

TEST_F(WarpLoopEditors, EachChangeSendsItsFrameWithTenMsPause) {
    struct Case {
        Field f;
        char index;
        std::int32_t value;
        const char* frame;
    };
    // The warp frames carry the index letter before the plus sign. LR and LT have none: LR is sent
    // as MLR+003 although index C is selected.
    const Case cases[] = {
        {Field::WRH, 'A', 100, "S00HRA+100"}, {Field::WRV, 'B', 25, "S00VRB+025"},
        {Field::WPH, 'J', 7, "S00HPJ+007"},   {Field::WPV, 'C', 50, "S00VPC+050"},
        {Field::LR, 'C', 3, "S00MLR+003"},    {Field::LT, 'A', 120, "S00MLT+120"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        // Handlers run on a real change alone, so the field must first hold something else. For LR
        // the 100 is clamped to 5, which still differs from 3.
        setting.SetValue(c.f, c.value == 100 ? 99 : 100);  // so the value below is a change
        link.SelectIndex(c.index - 'A');
        GoRealTime();
        setting.SetValue(c.f, c.value);
        EXPECT_EQ(log, (EventLog{c.frame, "pause 10"}));
        // Makes the next row's preparing write run offline, as it did for the first row.
        realTimeTicked = false;
    }
    EXPECT_EQ(view.redraws, 0);
}

TEST_F(WarpLoopEditors, WarpRatioCannotGoBelow25) {
    GoRealTime();
    // The frame is built from the stored 25, not from the requested 3.
    setting.SetValue(Field::WRH, 3);
    EXPECT_EQ(setting.GetValue(Field::WRH), 25);
    EXPECT_EQ(Wire(), (EventLog{"S00HRA+025", "pause 10"}));
}

TEST_F(WarpLoopEditors, BarChangeShowsLabelsAndEdits) {
    setting.SetValue(Field::WRH, 150);
    setting.SetValue(Field::WRV, 60);
    setting.SetValue(Field::LR, 4);
    setting.SetValue(Field::WPV, 80);
    setting.SetValue(Field::LT, 33);
    EXPECT_EQ(view.labels[Field::WRH], "150");
    EXPECT_EQ(view.labels[Field::WRV], "60");
    EXPECT_EQ(view.labels[Field::LR], "4");
    EXPECT_EQ(view.EditText(Field::WPV), "80");
    EXPECT_EQ(view.EditText(Field::LT), "33");
    EXPECT_EQ(view.bars[Field::LT], 33);
    EXPECT_EQ(Wire(), EventLog{});  // port closed
}

TEST_F(WarpLoopEditors, EditTextIsClampedAtTheEditLimit) {
    struct Case {
        Field f;
        std::int32_t before;
        const char* typed;
        const char* shown;
        std::int32_t after;
    };
    // Negative text ends at 0 here, whereas a corner edit turns it into the maximum. The text is
    // rewritten when the stored value changes: "-5" over 50 becomes "0", but over 0 it stays as
    // typed.
    const Case cases[] = {
        {Field::WPH, 50, "150", "100", 100},
        {Field::WPH, 50, "-5", "0", 0},  // the field clamps the negative text
        {Field::WPH, 0, "-5", "-5", 0},  // already 0: nothing changes, text kept
        {Field::WPV, 50, "x", "0", 0},
        {Field::WPV, 10, "0x20", "32", 32},
        {Field::LT, 0, "999", "600", 600},
        {Field::LT, 300, "", "0", 0},
        {Field::LT, 300, "-1", "0", 0},
        {Field::LT, 0, "-1", "-1", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(FieldName(c.f)) + " \"" + c.typed + "\"");
        setting.SetValue(c.f, c.before);
        view.Type(c.f, c.typed);
        EXPECT_EQ(view.EditText(c.f), c.shown);
        EXPECT_EQ(setting.GetValue(c.f), c.after);
    }
}

TEST_F(WarpLoopEditors, LoopTimeTypedInRealTimeSendsEveryKeystroke) {
    GoRealTime();
    // Nothing gathers the keystrokes: each new text is a new value, so 1, 12 and 120 go out as
    // three frames.
    view.Type(Field::LT, "1");
    view.Type(Field::LT, "12");
    view.Type(Field::LT, "120");
    EXPECT_EQ(Wire(), (EventLog{"S00MLT+001", "pause 10", "S00MLT+012", "pause 10", "S00MLT+120",
                                "pause 10"}));
}

TEST_F(WarpLoopEditors, FailedWriteLeavesTheValueChanged) {
    GoRealTime();
    port.failWritesWith = "Write error";
    // The value and the edit are updated before the frame is sent, so the error leaves both at 70.
    EXPECT_THROW(setting.SetValue(Field::WPH, 70), PortError);
    EXPECT_EQ(setting.GetValue(Field::WPH), 70);
    EXPECT_EQ(view.EditText(Field::WPH), "70");
}

TEST_F(WarpLoopEditors, RealTimeModeLocksExactlyTheListedControlsInOrder) {
    editors.RealTimeModeClick(true);
    std::vector<std::pair<std::string, bool>> expected;
    // The list holds no bars and no LTEdit, so those stay usable while real-time mode is on.
    for (const char* name :
         {"TLX1Edit", "TLY1Edit", "TRX1Edit", "TRY1Edit", "TLX2Edit", "TLY2Edit", "TRX2Edit",
          "TRY2Edit", "TLX3Edit", "TLY3Edit", "TRX3Edit", "TRY3Edit", "TLX4Edit", "TLY4Edit",
          "TRX4Edit", "TRY4Edit", "WPHEdit",  "WPVEdit",  "ResetBtn", "ReadBtn",  "WriteBtn"})
        expected.emplace_back(name, false);
    EXPECT_EQ(view.enableCalls, expected);
    EXPECT_EQ(log, EventLog{});

    // Unticking enables them all, also the top-right edits of an output in shift mode,
    // whose bars stay locked.
    editors.ShiftModeClick(3, true);
    // Drops the calls made by the shift click, so that the comparison sees those of the untick
    // alone.
    view.enableCalls.clear();
    editors.RealTimeModeClick(false);
    for (auto& e : expected) e.second = true;
    EXPECT_EQ(view.enableCalls, expected);
    // The last call for a control wins. Unticking does not look at shift mode, so it enables
    // TRX3Edit again, but it never touches TRX3Bar.
    EXPECT_TRUE(view.IsEnabled("TRX3Edit"));
    EXPECT_FALSE(view.IsEnabled("TRX3Bar"));
    EXPECT_TRUE(view.IsEnabled("LTEdit"));
}
