// The runner: one operation at a time, refused at once with nothing left behind, and every
// outcome passed on marked with who started it.
#include <gtest/gtest.h>

#include "OperationRig.h"
#include "OperationTestSupport.h"
#include "operations/IndexOperations.h"

using namespace trevok;
using namespace trevok::testing;

TEST(OperationRunner, RefusesAtOnceAndLeavesNothingPending) {
    // No port: refused; once the port is open, the user's Read is a plain read.
    {
        OperationRig r(false);
        const TFieldValues before = SnapshotValues(r.setting);
        EXPECT_EQ(r.Start(std::make_unique<TWriteIndex>(1, SampleValues(1))), TRefusal::NoPort);
        EXPECT_EQ(r.Start(std::make_unique<TResetIndex>(1)), TRefusal::NoPort);
        EXPECT_TRUE(r.port.written.empty());
        EXPECT_FALSE(r.runner.Running());
        EXPECT_EQ(SnapshotValues(r.setting), before);

        r.port.open = true;
        PutIntoBox(r.box, 1, SampleValues(2));
        r.link.Read();
        r.Pump();
        for (const std::string& f : r.Frames()) EXPECT_EQ(f.find("S00MMB"), std::string::npos) << f;
        EXPECT_TRUE(r.results.empty());
        ASSERT_EQ(r.heard.size(), 1u);
        EXPECT_EQ(r.heard[0].first.Operation, TOperation::Read);
        EXPECT_FALSE(r.heard[0].second);
        EXPECT_EQ(SnapshotValues(r.setting), SampleValues(2));
    }
    // A read of the link's own, or an operation, is running.
    {
        OperationRig r;
        r.port.silentAfter = 0;
        r.link.Read();
        EXPECT_EQ(r.Start(std::make_unique<TReadIndex>(1)), TRefusal::Busy);
        r.link.OnReplyTimeout();
        ASSERT_FALSE(r.Start(std::make_unique<TReadIndex>(2)));
        EXPECT_EQ(r.Start(std::make_unique<TReadIndex>(3)), TRefusal::Busy);
        r.link.OnReplyTimeout();
        ASSERT_EQ(r.results.size(), 1u);
        EXPECT_EQ(r.Result().Kind, TResultKind::TimedOut);
        EXPECT_EQ(r.Result().Index, 2);
    }
    // Connected, but the box has not said what it is yet: its answers are no operation's.
    {
        OperationRig r(false);
        r.link.Toggle();
        const TFieldValues before = SnapshotValues(r.setting);
        EXPECT_EQ(r.Start(std::make_unique<TReadIndex>(1)), TRefusal::Identifying);
        EXPECT_EQ(r.Start(std::make_unique<TWriteIndex>(1, SampleValues(1))),
                  TRefusal::Identifying);
        EXPECT_FALSE(r.runner.Running());
        r.Pump();
        EXPECT_EQ(SnapshotValues(r.setting), before);
        EXPECT_EQ(r.Frames().size(), 2u);  // the two identification queries only
        PutIntoBox(r.box, 1, SampleValues(2));
        ASSERT_FALSE(r.Start(std::make_unique<TReadIndex>(1)));
        r.Pump();
        ASSERT_EQ(r.results.size(), 1u);
        EXPECT_EQ(r.Result().Values, SampleValues(2));
    }
    EXPECT_EQ(RefusalText(TRefusal::NoPort), "no port is open");
    EXPECT_EQ(RefusalText(TRefusal::Identifying),
              "the box has not answered the identification yet");
}

TEST(OperationRunner, AClassicButtonCuttingInEndsTheOperationOnce) {
    OperationRig r;
    r.link.SelectIndex(6);  // the window's index 7
    r.port.silentAfter = 6;
    ASSERT_FALSE(r.Start(std::make_unique<TWriteIndex>(2, SampleValues(1))));
    r.Pump();
    r.port.silentAfter.reset();
    r.link.Read();  // the user's Read
    r.Pump();

    ASSERT_EQ(r.results.size(), 1u);
    EXPECT_EQ(r.Result().Kind, TResultKind::Interrupted);
    ASSERT_TRUE(r.Result().Reached);
    EXPECT_EQ(r.Result().Reached->ValuesSent, 6);
    ASSERT_EQ(r.heard.size(), 2u);
    EXPECT_EQ(r.heard[0].first.Kind, TOutcomeKind::Superseded);
    EXPECT_TRUE(r.heard[0].second);
    EXPECT_EQ(r.heard[1].first.Operation, TOperation::Read);
    EXPECT_EQ(r.heard[1].first.Kind, TOutcomeKind::Done);
    EXPECT_FALSE(r.heard[1].second);
    // The selection is the caller's again.
    EXPECT_EQ(r.setting.IndexLetter, 'G');
}

TEST(OperationRunner, TheResultHandlerMayStartTheNextOperation) {
    OperationRig r;
    PutIntoBox(r.box, 1, SampleValues(1));
    PutIntoBox(r.box, 2, SampleValues(2));
    std::vector<TOperationResult> second;
    ASSERT_FALSE(r.runner.Start(std::make_unique<TReadIndex>(1), [&](const TOperationResult&) {
        EXPECT_FALSE(r.runner.Start(std::make_unique<TReadIndex>(2),
                                    [&](const TOperationResult& res) { second.push_back(res); }));
    }));
    r.Pump();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].Values[0], SampleValues(2)[0]);
    EXPECT_FALSE(r.runner.Running());
}
