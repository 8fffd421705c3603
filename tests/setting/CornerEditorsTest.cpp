/*
 * Follows corner values through the setting, the editors and the real-time sender to a fake port.
 * A value enters through setting.SetValue, or through view.Type as typed text; the field's handler
 * then updates edit, bar and diagram and, in real-time mode, sends frames. In shift mode a
 * top-left move also carries the top-right by the same distance, measured from ShiftAnchor. The
 * log keeps redraws, frames and pauses in order, and Wire() leaves out the redraws. GoRealTime
 * clears the log, so writes that merely prepare a test come before it.
 */
#include <gtest/gtest.h>

#include <string>

#include "setting/EditorHarness.h"

using namespace trevok;
using namespace trevok::testing;

namespace {

// Inheriting the harness gives each test freshly wired objects that stay offline until the test
// changes that.
class CornerEditors : public ::testing::Test, public EditorHarness {};

}  // namespace

TEST_F(CornerEditors, BarMoveUpdatesEditBarAndDiagramAndSendsNothingOffline) {
    setting.SetValue(Field::TLY3, 300);
    EXPECT_EQ(view.EditText(Field::TLY3), "300");
    EXPECT_EQ(view.bars[Field::TLY3], 300);
    EXPECT_EQ(view.redraws, 1);
    EXPECT_EQ(Wire(), EventLog{});

    // Port open but real-time mode off, or a transfer running: still nothing on the wire.
    port.open = true;
    setting.SetValue(Field::TRX2, 1000);
    realTimeTicked = true;
    // The port is open and real-time mode is ticked by now, so the visible panel is what holds the
    // frame back.
    sequencerView.panelVisible = true;
    setting.SetValue(Field::TRY4, 7);
    EXPECT_EQ(Wire(), EventLog{});
    EXPECT_EQ(view.redraws, 3);
}

TEST_F(CornerEditors, RealTimeSendsOneCornerFrameAfterTheRedraw) {
    link.SelectIndex(2);  // index C
    TStepFixture::PlaceAt(link, 17);
    GoRealTime();
    setting.SetValue(Field::TRX2, 1000);
    setting.SetValue(Field::TLY4, 5);
    // After S00 comes a letter for the corner value (U is top-right X, Y is top-left Y), then the
    // index letter, the output letter and four digits. So UCB1000 is top-right X, index C, output
    // 2, value 1000.
    EXPECT_EQ(log,
              (EventLog{"redraw", "S00UCB1000", "pause 60", "redraw", "S00YCD0005", "pause 60"}));
    // The link was placed at step 17 above; after the sends it stands at the idle step.
    EXPECT_EQ(link.Step(), kIdleStep);
}

TEST_F(CornerEditors, ShiftModeCouplesTopRightOnTheWire) {
    setting.SetValue(Field::TLX1, 100);
    setting.SetValue(Field::TRX1, 1800);
    editors.ShiftModeClick(1, true);
    EXPECT_EQ(setting.ShiftAnchor[0].x, 100);
    GoRealTime();

    // The move is 110 - 100 = 10 from the anchor, so TRX1 goes from 1800 to 1810.
    setting.SetValue(Field::TLX1, 110);

    // The partner's frame goes out before the field's own. In shift mode a top-right frame follows
    // MMB+001, which turns the hold on, and a top-left frame follows MMB+000, which turns it off.
    EXPECT_EQ(Wire(), (EventLog{"S00MMB+001", "pause 10", "S00UAA1810", "pause 60", "S00MMB+000",
                                "pause 10", "S00XAA0110", "pause 60"}));
    EXPECT_EQ(setting.GetValue(Field::TRX1), 1810);
    // The anchor moves along after a carried move, so the next distance counts from 110 and not
    // from 100 again.
    EXPECT_EQ(setting.ShiftAnchor[0].x, 110);
    EXPECT_EQ(view.EditText(Field::TLX1), "110");
    EXPECT_EQ(view.EditText(Field::TRX1), "1810");
    EXPECT_EQ(view.bars[Field::TRX1], 1810);

    // Y moves its own partner and leaves X alone.
    setting.SetValue(Field::TLY1, 30);
    EXPECT_EQ(setting.GetValue(Field::TRY1), 30);
    EXPECT_EQ(setting.GetValue(Field::TRX1), 1810);
    EXPECT_EQ(setting.ShiftAnchor[0].y, 30);
}

TEST_F(CornerEditors, RefusedShiftFallsBackToTheAnchorByBarAndByEdit) {
    setting.SetValue(Field::TLX1, 100);
    setting.SetValue(Field::TRX1, 1900);
    editors.ShiftModeClick(1, true);
    GoRealTime();

    // The move of 50 would put TRX1 at 1950, above its maximum of 1920, so TLX1 returns to the
    // anchor value 100. The wire then carries the restored 100 and no frame for TRX1.
    setting.SetValue(Field::TLX1, 150);
    EXPECT_EQ(setting.GetValue(Field::TLX1), 100);
    EXPECT_EQ(setting.GetValue(Field::TRX1), 1900);
    EXPECT_EQ(view.bars[Field::TLX1], 100);
    EXPECT_EQ(view.EditText(Field::TLX1), "100");
    EXPECT_EQ(Wire(), (EventLog{"S00MMB+000", "pause 10", "S00XAA0100", "pause 60"}));

    log.clear();
    view.Type(Field::TLX1, "150");
    EXPECT_EQ(setting.GetValue(Field::TLX1), 100);
    EXPECT_EQ(view.EditText(Field::TLX1), "100");
    EXPECT_EQ(setting.ShiftAnchor[0].x, 100);

    // Below the partner's minimum is refused too.
    editors.ShiftModeClick(1, false);
    // With shift mode off both fields move alone, and switching it on again takes 500 as the new
    // anchor.
    setting.SetValue(Field::TLX1, 500);
    setting.SetValue(Field::TRX1, 100);
    editors.ShiftModeClick(1, true);
    // The move is 300 - 500 = -200, which would put TRX1 at -100.
    setting.SetValue(Field::TLX1, 300);
    EXPECT_EQ(setting.GetValue(Field::TLX1), 500);
    EXPECT_EQ(setting.GetValue(Field::TRX1), 100);
}

TEST_F(CornerEditors, TopRightTypedInShiftModeMovesAloneAndIsCarriedOnLater) {
    editors.ShiftModeClick(1, true);  // anchor (0, 0), TRX1 1920
    view.Type(Field::TRX1, "1500");
    EXPECT_EQ(setting.GetValue(Field::TRX1), 1500);
    EXPECT_EQ(setting.GetValue(Field::TLX1), 0);
    // The distance is added to the current TRX1, not to a value kept from the click: 1500 + 10 =
    // 1510.
    setting.SetValue(Field::TLX1, 10);
    EXPECT_EQ(setting.GetValue(Field::TRX1), 1510);
}

TEST_F(CornerEditors, FailedWriteEndsTheCoupledMoveBeforeTheAnchorMoves) {
    setting.SetValue(Field::TLX1, 100);
    setting.SetValue(Field::TRX1, 1800);
    editors.ShiftModeClick(1, true);
    GoRealTime();
    port.failWritesWith = "Write error";

    // The error leaves SetValue after both values are stored, and nothing rolls them back. The
    // anchor still says 100, so it no longer matches TLX1.
    EXPECT_THROW(setting.SetValue(Field::TLX1, 110), PortError);
    EXPECT_EQ(setting.GetValue(Field::TLX1), 110);
    EXPECT_EQ(setting.GetValue(Field::TRX1), 1810);
    EXPECT_EQ(setting.ShiftAnchor[0].x, 100);
}

TEST_F(CornerEditors, EditTextBecomesANumberWithinTheMaximum) {
    struct Case {
        Field f;
        std::int32_t before;
        const char* typed;
        const char* shown;
        std::int32_t after;
    };
    const Case cases[] = {
        {Field::TLX1, 0, "2500", "1920", 1920},   // above MaxX
        {Field::TRY2, 5, "", "0", 0},             // last digit deleted
        {Field::TLY3, 0, "-7", "1080", 1080},     // negative counts as too big
        {Field::TLX2, 123, "0123", "0123", 123},  // same value: text kept
        {Field::TLX2, 50, "0123", "123", 123},    // new value: text rewritten
        {Field::TLY1, 40, "4a", "0", 0},          // TLY1Edit takes letters
        {Field::TRX3, 7, "$ff", "255", 255},
        {Field::TLX4, 9, "99999999999", "0", 0},  // beyond 32 bits
        {Field::TRY1, 9, "12 ", "0", 0},          // trailing blank
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(FieldName(c.f)) + " \"" + c.typed + "\"");
        // Storing the earlier value also rewrites the edit text when it is a change. The second
        // "0123" row needs this: going to 50 first makes the text "50", otherwise the typed text
        // would equal what is shown and no change handler would run.
        setting.SetValue(c.f, c.before);
        view.Type(c.f, c.typed);
        EXPECT_EQ(view.EditText(c.f), c.shown);
        EXPECT_EQ(setting.GetValue(c.f), c.after);
        EXPECT_EQ(view.bars[c.f], c.after);
    }
}

TEST_F(CornerEditors, EditMaximumFollowsTheIdentifiedResolution) {
    // Only TRX1 gets a lower field maximum below. TLX1 keeps its own, so the cut of its typed 1500
    // to 1280 comes from MaxX.
    setting.MaxX = 1280;
    setting.SetMaximum(Field::TRX1, 1280);
    EXPECT_EQ(view.EditText(Field::TRX1), "1280");
    view.Type(Field::TLX1, "1500");
    EXPECT_EQ(view.EditText(Field::TLX1), "1280");
    EXPECT_EQ(setting.GetValue(Field::TLX1), 1280);
}

TEST_F(CornerEditors, ShiftModeClickSetsAnchorAndLocksTopRightControls) {
    setting.SetValue(Field::TLX2, 40);
    setting.SetValue(Field::TLY2, 60);
    log.clear();
    // Outputs count from 1 but the arrays from 0, so output 2 uses ShiftMode[1] and
    // ShiftAnchor[1].
    editors.ShiftModeClick(2, true);
    EXPECT_TRUE(setting.ShiftMode[1]);
    EXPECT_EQ(setting.ShiftAnchor[1].x, 40);
    EXPECT_EQ(setting.ShiftAnchor[1].y, 60);
    using Calls = std::vector<std::pair<std::string, bool>>;
    EXPECT_EQ(
        view.enableCalls,
        (Calls{{"TRX2Bar", false}, {"TRY2Bar", false}, {"TRX2Edit", false}, {"TRY2Edit", false}}));
    EXPECT_EQ(log, EventLog{});

    // Off again while real-time mode holds the edits: the check box wins for its four controls.
    GoRealTime();
    // GoRealTime has just disabled edits itself, so its calls are dropped before the click under
    // test.
    view.enableCalls.clear();
    editors.ShiftModeClick(2, false);
    EXPECT_FALSE(setting.ShiftMode[1]);
    EXPECT_EQ(
        view.enableCalls,
        (Calls{{"TRX2Bar", true}, {"TRY2Bar", true}, {"TRX2Edit", true}, {"TRY2Edit", true}}));
    EXPECT_EQ(Wire(), EventLog{});
    EXPECT_EQ(setting.GetValue(Field::TRX2), 1920);
}

// The reset sets each top-left value before the top-right X, so in shift mode the
// top-right corner is carried along (or the top-left move refused) before it is reset.
TEST_F(CornerEditors, ResetInShiftModeCouplesBeforeTheTopRightXIsReset) {
    setting.SetValue(Field::TLX1, 100);
    setting.SetValue(Field::TRX1, 1900);
    setting.SetValue(Field::TLX2, 100);
    setting.SetValue(Field::TRX2, 50);
    editors.ShiftModeClick(1, true);
    editors.ShiftModeClick(2, true);
    GoRealTime();

    // Output 1 moves by -100, which takes TRX1 from 1900 to 1800 before its own reset to 1920.
    // Output 2 is refused and keeps TLX2 at 100, yet TRX2 is still reset.
    setting.ResetValues();

    EXPECT_EQ(setting.GetValue(Field::TLX1), 0);
    EXPECT_EQ(setting.ShiftAnchor[0].x, 0);
    EXPECT_EQ(setting.GetValue(Field::TLX2), 100);  // refused: 50 - 100 is below 0
    EXPECT_EQ(view.EditText(Field::TLX2), "100");
    EXPECT_EQ(setting.GetValue(Field::TRX1), 1920);
    EXPECT_EQ(setting.GetValue(Field::TRX2), 1920);
    // The other fields already hold their reset values, so they notify nobody and add no frames.
    EXPECT_EQ(Wire(), (EventLog{"S00MMB+001", "pause 10", "S00UAA1800", "pause 60",  // carried
                                "S00MMB+000", "pause 10", "S00XAA0000", "pause 60",
                                "S00MMB+001", "pause 10", "S00UAA1920", "pause 60",  // reset
                                "S00MMB+000", "pause 10", "S00XAB0100", "pause 60",  // refused
                                "S00MMB+001", "pause 10", "S00UAB1920", "pause 60"}));
}
