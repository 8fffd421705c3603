// How a read, write or reset ended, as the device link reports it: once per operation, after
// the link has done its own part, whatever the line does afterwards.
#include <gtest/gtest.h>

#include "DeviceLinkRig.h"
#include "setting/FieldValues.h"

using namespace trevok;
using namespace trevok::testing;

namespace {

// The box's answer to the read at step `step`.
std::string ReadReply(int step, int value) {
    return step < 16 ? "S00XAA" + Digits4(value) : "S00HRA+" + Digits3(value);
}

// A value per field, inside every range.
int Sample(int i) {
    const int tail[6] = {150, 75, 30, 70, 4, 321};
    return i < 16 ? 100 + 37 * i : tail[i - 16];
}

TFieldValues Samples() {
    TFieldValues v{};
    for (int i = 0; i < kFieldCount; ++i) v[static_cast<std::size_t>(i)] = Sample(i);
    return v;
}

void AnswerWholeRead(DeviceLinkRig& r) {
    for (int step = 0; step < 22; ++step) r.Answer(ReadReply(step, Sample(step)));
}

// What the link had done by the time an outcome reached its handler.
struct Seen {
    TOperationOutcome outcome;
    bool panelVisible, timerActive, portOpen;
    int timeoutMessages;
};

void Watch(DeviceLinkRig& r, std::vector<Seen>& seen) {
    r.link.SetOutcomeHandler([&r, &seen](const TOperationOutcome& o) {
        seen.push_back(
            {o, r.view.panelVisible, r.timer.active, r.port.open, r.view.timeoutMessages});
    });
}

}  // namespace

TEST(OperationOutcome, ReadEndsDoneOnceWithTheValuesReadAndTheIndex) {
    DeviceLinkRig r;
    r.port.open = true;
    r.link.SelectIndex(2);
    r.link.Read();
    AnswerWholeRead(r);
    ASSERT_EQ(r.reports.outcomes.size(), 1u);
    const TOperationOutcome& o = r.reports.outcomes[0];
    EXPECT_EQ(o.Operation, TOperation::Read);
    EXPECT_EQ(o.Kind, TOutcomeKind::Done);
    EXPECT_EQ(o.Index, 3);
    EXPECT_EQ(o.Values, Samples());
    EXPECT_TRUE(o.Message.empty());

    // A stray reply runs the end step again; the read was reported already.
    r.Answer(ReadReply(21, 17));
    EXPECT_EQ(r.reports.outcomes.size(), 1u);
}

TEST(OperationOutcome, WriteAndResetEndDoneAfterThePanelIsHidden) {
    for (auto [start, op] : {std::pair{&TDeviceLink::Write, TOperation::Write},
                             std::pair{&TDeviceLink::Reset, TOperation::Reset}}) {
        DeviceLinkRig r;
        std::vector<Seen> seen;
        Watch(r, seen);
        r.port.open = true;
        (r.link.*start)();
        r.AnswerUntilQuiet();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].outcome.Operation, op);
        EXPECT_EQ(seen[0].outcome.Kind, TOutcomeKind::Done);
        EXPECT_FALSE(seen[0].panelVisible);
        EXPECT_FALSE(seen[0].timerActive);
    }
}

TEST(OperationOutcome, TimeOutIsReportedOnceAfterTheMessageWhateverLateRepliesDo) {
    // A write times out; the message is up when late replies carry it to its end step.
    DeviceLinkRig r;
    std::vector<Seen> seen;
    Watch(r, seen);
    r.port.open = true;
    r.link.Write();
    r.Answer("S00MMB+001");
    r.view.whileMessageShown = [&r] { r.AnswerUntilQuiet(); };
    r.link.OnReplyTimeout();
    EXPECT_EQ(r.Step(), 130);  // the late replies ran the whole write
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].outcome.Operation, TOperation::Write);
    EXPECT_EQ(seen[0].outcome.Kind, TOutcomeKind::TimedOut);
    EXPECT_EQ(seen[0].timeoutMessages, 1);  // told after the message was closed
    EXPECT_FALSE(seen[0].panelVisible);

    // A read times out; its late replies come after the message and finish it quietly.
    DeviceLinkRig late;
    late.port.open = true;
    late.link.Read();
    late.Answer(ReadReply(0, 640));
    late.link.OnReplyTimeout();
    late.link.OnReplyTimeout();  // stopped: reports nothing
    ASSERT_EQ(late.reports.outcomes.size(), 1u);
    EXPECT_EQ(late.reports.outcomes[0].Kind, TOutcomeKind::TimedOut);
    EXPECT_EQ(late.reports.outcomes[0].Values[0], 640);  // what was read until then
    EXPECT_EQ(late.reports.outcomes[0].Values[1], 0);
    for (int step = 1; step < 22; ++step) late.Answer(ReadReply(step, Sample(step)));
    EXPECT_EQ(late.Step(), 21);
    EXPECT_EQ(late.reports.outcomes.size(), 1u);
}

TEST(OperationOutcome, LineFailuresEndTheOperationOnceWithTheLinesText) {
    // The line goes away mid-read: told once, when the port is already closed.
    {
        DeviceLinkRig r;
        std::vector<Seen> seen;
        Watch(r, seen);
        r.link.Toggle();
        r.Answer("S00OPMR002");
        r.Answer("S00MDNR100");
        r.link.Read();
        r.Answer(ReadReply(0, 500));
        r.link.PortLost("Input/output error");
        r.link.PortLost("Input/output error");
        r.link.OnReplyTimeout();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].outcome.Kind, TOutcomeKind::LineFailed);
        EXPECT_EQ(seen[0].outcome.Message, "Input/output error");
        EXPECT_EQ(seen[0].outcome.Values[0], 500);
        EXPECT_FALSE(seen[0].portOpen);
        EXPECT_FALSE(seen[0].timerActive);
        EXPECT_EQ(r.connection.errors.size(), 1u);  // the window's own report stays as it was
    }
    // A frame of a step cannot be written.
    {
        DeviceLinkRig r;
        r.port.open = true;
        r.link.Read();
        r.port.failWritesWith = "Broken pipe";
        EXPECT_THROW(r.Answer(ReadReply(0, 1)), PortError);
        r.link.OnReplyTimeout();
        ASSERT_EQ(r.reports.outcomes.size(), 1u);
        EXPECT_EQ(r.reports.outcomes[0].Kind, TOutcomeKind::LineFailed);
        EXPECT_EQ(r.reports.outcomes[0].Message, "Broken pipe");
    }
    // A lost line with no operation running, or after one has ended, reports nothing.
    {
        DeviceLinkRig r;
        r.port.open = true;
        r.link.Read();
        AnswerWholeRead(r);
        r.link.PortLost("gone");
        EXPECT_EQ(r.reports.outcomes.size(), 1u);
        EXPECT_EQ(r.reports.outcomes[0].Kind, TOutcomeKind::Done);
    }
}

TEST(OperationOutcome, ANewOperationSupersedesTheRunningOne) {
    DeviceLinkRig r;
    r.port.open = true;
    r.link.Write();
    r.Answer("S00MMB+001");
    r.link.Read();
    ASSERT_EQ(r.reports.outcomes.size(), 1u);
    EXPECT_EQ(r.reports.outcomes[0].Operation, TOperation::Write);
    EXPECT_EQ(r.reports.outcomes[0].Kind, TOutcomeKind::Superseded);
    AnswerWholeRead(r);
    ASSERT_EQ(r.reports.outcomes.size(), 2u);
    EXPECT_EQ(r.reports.outcomes[1].Operation, TOperation::Read);
    EXPECT_EQ(r.reports.outcomes[1].Kind, TOutcomeKind::Done);

    // A reset whose hold frame cannot be written ends the read it cut into and itself.
    r.link.Read();
    r.port.failWritesWith = "Input/output error";
    EXPECT_THROW(r.link.Reset(), PortError);
    r.link.OnReplyTimeout();
    ASSERT_EQ(r.reports.outcomes.size(), 4u);
    EXPECT_EQ(r.reports.outcomes[2].Operation, TOperation::Read);
    EXPECT_EQ(r.reports.outcomes[2].Kind, TOutcomeKind::Superseded);
    EXPECT_EQ(r.reports.outcomes[3].Operation, TOperation::Reset);
    EXPECT_EQ(r.reports.outcomes[3].Kind, TOutcomeKind::LineFailed);

    // On a closed port nothing starts and nothing is cut into.
    DeviceLinkRig closed;
    closed.link.Read();
    closed.link.Reset();
    closed.link.OnReplyTimeout();
    EXPECT_TRUE(closed.reports.outcomes.empty());
}

// A backup of several indices reads one after the other, each started from the outcome of the
// one before.
TEST(OperationOutcome, TheHandlerMayStartTheNextOperation) {
    DeviceLinkRig r;
    r.port.open = true;
    std::vector<int> doneIndices;
    r.link.SetOutcomeHandler([&](const TOperationOutcome& o) {
        if (o.Kind != TOutcomeKind::Done) return;
        doneIndices.push_back(o.Index);
        if (o.Index < 2) {
            r.link.SelectIndex(o.Index);
            r.link.Read();
        }
    });
    r.link.Read();
    AnswerWholeRead(r);
    // The second read is under way: its panel and time-out were not undone by the first's end.
    EXPECT_TRUE(r.view.panelVisible);
    EXPECT_TRUE(r.timer.active);
    EXPECT_EQ(FrameText(r.port.written.back()), "S00XBAR000");
    AnswerWholeRead(r);
    EXPECT_EQ(doneIndices, (std::vector<int>{1, 2}));
}

TEST(BoxIdentity, EachAnswerIsReportedOncePerConnect) {
    DeviceLinkRig r;
    r.link.Toggle();
    EXPECT_TRUE(r.reports.identities.empty());
    r.Answer("S00OPMR001");
    ASSERT_EQ(r.reports.identities.size(), 1u);
    EXPECT_EQ(r.reports.identities[0].OutputMode, 1);
    EXPECT_EQ(r.reports.identities[0].Resolution.width, 1280);
    EXPECT_EQ(r.reports.identities[0].Resolution.height, 720);
    EXPECT_FALSE(r.reports.identities[0].Complete());

    r.Answer("S00MDNR105");
    ASSERT_EQ(r.reports.identities.size(), 2u);
    const TBoxIdentity& id = r.reports.identities[1];
    EXPECT_TRUE(id.Complete());
    EXPECT_EQ(id.OutputMode, 1);
    EXPECT_EQ(id.Model, 105);
    EXPECT_TRUE(id.SingleOutput);

    // A further reply is applied as before but is no new answer to report.
    r.Answer("S00MDNR100");
    EXPECT_FALSE(r.link.State().SingleOutputModel);
    EXPECT_EQ(r.reports.identities.size(), 2u);
    EXPECT_TRUE(r.reports.outcomes.empty());

    // The next connect identifies again.
    r.link.Toggle();
    r.link.Toggle();
    r.Answer("S00OPMR004");
    r.Answer("S00MDNR100");
    ASSERT_EQ(r.reports.identities.size(), 4u);
    EXPECT_EQ(r.reports.identities[3].Resolution.width, 1024);
    EXPECT_EQ(r.reports.identities[3].Model, 100);
    EXPECT_FALSE(r.reports.identities[3].SingleOutput);
}

// The identification's replies run the same step machine as a read's: a box command given
// before the box has answered would take one reply for the other.
TEST(BoxIdentity, BoxCommandsWaitUntilTheIdentificationHasEnded) {
    DeviceLinkRig r;
    const TFieldValues before = SnapshotValues(r.setting);
    r.link.Toggle();
    ASSERT_EQ(r.port.written.size(), 1u);  // the output-mode query
    EXPECT_TRUE(r.link.IdentificationPending());
    const auto tryAll = [&] {
        r.link.Read();
        r.link.StartCheckedRead();
        r.link.Write();
        r.link.Reset();
        r.link.LoadProfile();
        r.link.SaveProfile();
    };
    tryAll();
    EXPECT_EQ(r.port.written.size(), 1u);
    EXPECT_FALSE(r.link.OperationRunning());
    r.Answer("S00OPMR002");
    tryAll();  // the model query is still unanswered
    EXPECT_EQ(r.port.written.size(), 2u);
    r.Answer("S00MDNR100");
    EXPECT_EQ(SnapshotValues(r.setting), before);
    EXPECT_TRUE(r.reports.outcomes.empty());
    ASSERT_EQ(r.reports.identities.size(), 2u);
    EXPECT_TRUE(r.reports.identities[1].Complete());

    EXPECT_FALSE(r.link.IdentificationPending());
    r.link.Read();
    AnswerWholeRead(r);
    ASSERT_EQ(r.reports.outcomes.size(), 1u);
    EXPECT_EQ(r.reports.outcomes[0].Kind, TOutcomeKind::Done);
    EXPECT_EQ(r.reports.outcomes[0].Values, Samples());

    // Close ends the wait for a box that never answers.
    r.link.Toggle();
    r.link.Toggle();
    EXPECT_TRUE(r.link.IdentificationPending());
    r.link.Toggle();
    EXPECT_FALSE(r.link.IdentificationPending());
}
