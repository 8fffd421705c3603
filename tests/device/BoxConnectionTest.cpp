/*
 * Drives the box link through opening, identification, closing and loss of the line, on a rig that
 * records what happens to port, timer, view and controls. Opening sends the output-mode query at
 * step 300. Its answer sets the corner maxima and sends the model query at step 301, and the model
 * answer then switches the controls of outputs 2 to 4. Because the step decides how an answer is
 * read, the tests feed answers in that order and check the step between them.
 */
#include "device/BoxConnection.h"

#include <gtest/gtest.h>

#include "DeviceLinkRig.h"
#include "support/StepFixture.h"

using namespace trevok;
using namespace trevok::testing;

namespace {

// Expected control calls in their exact order, since the tests compare whole lists. Each output
// gives four Edit names, four Bar names and one ShiftMode, so the list runs from TLX2Edit to
// TV4ShiftMode with 27 entries.
std::vector<std::pair<std::string, bool>> MultiOutputCalls(bool enabled) {
    std::vector<std::pair<std::string, bool>> calls;
    for (int n = 2; n <= 4; ++n) {
        const std::string d = std::to_string(n);
        for (const char* kind : {"Edit", "Bar"})
            for (const char* corner : {"TLX", "TLY", "TRX", "TRY"})
                calls.emplace_back(corner + d + kind, enabled);
        calls.emplace_back("TV" + d + "ShiftMode", enabled);
    }
    return calls;
}

}  // namespace

TEST(BoxConnection, ConnectIdentifiesResolutionAndModelThenCloseGivesOutputsBack) {
    DeviceLinkRig r;
    r.connection.selected = "/dev/ttyUSB1";
    r.link.Toggle();
    EXPECT_EQ(r.log, (EventLog{"open /dev/ttyUSB1", "clear", "S00OPMR000"}));
    EXPECT_EQ(r.connection.buttonShows, (std::vector<std::string>{"Close"}));
    EXPECT_EQ(r.Step(), 300);
    EXPECT_FALSE(r.view.panelVisible);
    EXPECT_FALSE(r.timer.active);

    std::vector<Field> order;
    r.setting.SetMaximumObserver([&](Field f) { order.push_back(f); });
    int trx1Changes = 0;
    r.setting.SetHandler(Field::TRX1, [&] { ++trx1Changes; });

    r.log.clear();
    r.Answer("S00OPMR001");  // 1280 x 720
    // The model query is sent from within the handling of the mode answer, and the pause comes
    // after the frame, not before it.
    EXPECT_EQ(r.log, (EventLog{"S00MDNR001", "pause 30"}));
    EXPECT_EQ(r.Step(), 301);
    std::vector<Field> corners(kAllFields.begin(), kAllFields.begin() + kCornerFieldCount);
    EXPECT_EQ(order, corners);
    for (int i = 0; i < kCornerFieldCount; ++i)
        EXPECT_EQ(r.setting.Maximum(FieldAt(i)), IsXField(FieldAt(i)) ? 1280 : 720) << i;
    EXPECT_EQ(r.setting.MaxX, 1280);
    EXPECT_EQ(r.setting.MaxY, 720);
    EXPECT_EQ(r.setting.GetValue(Field::TRX1), 1280);  // dropped from 1920
    // Lowering a maximum below the current value pulls the value down and runs the field's
    // handler, so handlers can run in the middle of identification.
    EXPECT_EQ(trx1Changes, 1);

    r.Answer("S00MDNR105");
    EXPECT_TRUE(r.link.State().SingleOutputModel);
    EXPECT_EQ(r.controls.calls, MultiOutputCalls(false));
    // The step stays at 301 after the model is known; identification does not return to another
    // step by itself.
    EXPECT_EQ(r.Step(), 301);

    // Close: outputs back, maxima kept, step untouched.
    r.controls.calls.clear();
    r.log.clear();
    r.link.Toggle();
    EXPECT_EQ(r.log, (EventLog{"close"}));
    EXPECT_FALSE(r.port.open);
    EXPECT_EQ(r.connection.buttonShows.back(), "Connect");
    EXPECT_FALSE(r.link.State().SingleOutputModel);
    EXPECT_EQ(r.controls.calls, MultiOutputCalls(true));
    EXPECT_EQ(r.setting.MaxX, 1280);
    EXPECT_EQ(r.setting.Maximum(Field::TRY4), 720);
    EXPECT_EQ(r.Step(), 301);

    // Every open repeats the identification.
    r.link.Toggle();
    EXPECT_EQ(r.Step(), 300);
    EXPECT_EQ(FrameText(r.port.written.back()), "S00OPMR000");
}

TEST(BoxConnection, OutputModeNumbersPickTheirResolution) {
    struct Case {
        std::int32_t number;
        std::int32_t width, height;
    };
    // Numbers without a resolution of their own, here 999 and -1, fall back to 1920 x 1080, the
    // same size that mode 11 selects.
    for (const Case c : {Case{0, 720, 480}, Case{6, 1280, 1024}, Case{10, 1920, 1200},
                         Case{11, 1920, 1080}, Case{999, 1920, 1080}, Case{-1, 1920, 1080}}) {
        // A new rig per case keeps the maxima set by one mode from carrying over into the next.
        DeviceLinkRig r;
        r.link.ApplyOutputMode(c.number);
        for (int i = 0; i < kCornerFieldCount; ++i) {
            const Field f = FieldAt(i);
            EXPECT_EQ(r.setting.Maximum(f), IsXField(f) ? c.width : c.height) << c.number;
        }
        EXPECT_EQ(r.setting.MaxX, c.width) << c.number;
        EXPECT_EQ(r.setting.MaxY, c.height) << c.number;
    }
}

TEST(BoxConnection, RealTimeSendDuringOutputModeStepDoesNotStopTheModelQuery) {
    DeviceLinkRig r;
    r.link.Toggle();
    // A lowered maximum runs the top-right handler, which in real-time mode sets the idle
    // step and sends a frame; the box answers it while the step still runs.
    r.setting.SetHandler(Field::TRX2, [&] {
        // Both calls run nested inside the Answer below, while the maxima are still being lowered.
        r.link.EnterIdleStep();
        r.port.Receive(Reply("S00UAB0800"));
    });
    r.Answer("S00OPMR003");
    // The link must set 301 after the maxima are done. Set earlier, it would be overwritten by the
    // handler's idle step, and the model reply would not be taken as one.
    EXPECT_EQ(r.Step(), 301);
    EXPECT_EQ(FrameText(r.port.written.back()), "S00MDNR001");
    // The model reply is not hidden behind the real-time frame's reply.
    r.Answer("S00MDNR105");
    EXPECT_TRUE(r.link.State().SingleOutputModel);
    EXPECT_EQ(r.controls.calls, MultiOutputCalls(false));
    // Any other model than the single-output one enables all four outputs.
    r.controls.calls.clear();
    // The step is still 301, so a second model answer is evaluated afresh and can undo the first.
    r.Answer("S00MDNR104");
    EXPECT_FALSE(r.link.State().SingleOutputModel);
    EXPECT_EQ(r.controls.calls, MultiOutputCalls(true));
}

TEST(BoxConnection, OpenFailureChangesNothing) {
    DeviceLinkRig r;
    // A starting step other than 300 makes it visible that a failed open leaves the step alone.
    TStepFixture::PlaceAt(r.link, 21);
    r.port.failOpenWith = "No such file or directory";
    r.connection.selected = "";
    try {
        r.link.Toggle();
        FAIL() << "the open error must reach the caller";
    } catch (const PortError& e) {
        EXPECT_STREQ(e.what(), "No such file or directory");
    }
    EXPECT_FALSE(r.port.open);
    EXPECT_TRUE(r.connection.buttonShows.empty());
    // The error leaves Toggle before the first query is sent, so nothing may have been written.
    EXPECT_TRUE(r.port.written.empty());
    EXPECT_EQ(r.Step(), 21);
    EXPECT_TRUE(r.controls.calls.empty());
}

TEST(BoxConnection, ClosingDuringAReadHidesThePanelAndTheTimeOutStillReports) {
    DeviceLinkRig r;
    r.link.Toggle();
    // A read waits for the identification.
    r.Answer("S00OPMR002");
    r.Answer("S00MDNR100");
    r.link.Read();
    r.link.Toggle();
    EXPECT_FALSE(r.view.panelVisible);
    // Closing with the button does not stop the reply timer or leave the read's step, so the
    // expiry below still counts as an unanswered read.
    EXPECT_TRUE(r.timer.active);
    EXPECT_EQ(r.Step(), 0);
    r.link.OnReplyTimeout();
    EXPECT_EQ(r.view.timeoutMessages, 1);
}

TEST(BoxConnection, LostLineClosesLikeTheButtonAndReportsOnce) {
    DeviceLinkRig r;
    r.link.Toggle();
    r.Answer("S00OPMR002");
    r.Answer("S00MDNR105");
    r.link.Read();
    // The answer for model 105 has already recorded the disabling calls; without clearing, the
    // comparison below would see both lists.
    r.controls.calls.clear();

    r.link.PortLost("Input/output error");
    // The first report closed the port, so the repeat finds it closed and must not add a second
    // error.
    r.link.PortLost("Input/output error");
    EXPECT_FALSE(r.port.open);
    EXPECT_EQ(r.connection.buttonShows.back(), "Connect");
    EXPECT_FALSE(r.view.panelVisible);
    EXPECT_FALSE(r.link.State().SingleOutputModel);
    EXPECT_EQ(r.controls.calls, MultiOutputCalls(true));
    ASSERT_EQ(r.connection.errors.size(), 1u);
    EXPECT_NE(r.connection.errors[0].find("Input/output error"), std::string::npos);
    // The loss ended the read: unlike after the Close button, no time-out follows.
    EXPECT_FALSE(r.timer.active);
    // An expiry that arrives after the loss must stay silent too, or the user would get two
    // messages for one event.
    r.link.OnReplyTimeout();
    EXPECT_EQ(r.view.timeoutMessages, 0);

    // A report for a port that was never open says nothing.
    DeviceLinkRig closed;
    closed.link.PortLost("gone");
    EXPECT_TRUE(closed.connection.errors.empty());
}
