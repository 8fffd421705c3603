// The box session over fakes: the emulated box answers each frame, a pumped event loop hands
// the replies over one per turn, and the line can be lost at any turn.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "operations/IndexOperations.h"
#include "operations/OperationRig.h"
#include "operations/OperationTestSupport.h"
#include "session/BoxSession.h"
#include "session/SessionTexts.h"

using namespace trevok;
using namespace trevok::testing;

namespace {

// The emulated box behind a port that tells the session when a reply has arrived.
class LinePort : public INotifyingComPort {
public:
    explicit LinePort(BoxPort& box) : box_(box) {}
    bool IsOpen() const override { return box_.IsOpen(); }
    void Open(const std::string& name) override { box_.Open(name); }
    void Close() override { box_.Close(); }
    void ClearBuffers() override { box_.ClearBuffers(); }
    void Write(const TCommandFrame& frame) override { box_.Write(frame); }
    std::size_t BytesWaiting() override { return box_.BytesWaiting(); }
    std::size_t Read(std::uint8_t* dst, std::size_t maxBytes) override {
        if (failReadsWith) throw PortError(*failReadsWith);
        return box_.Read(dst, maxBytes);
    }
    void SetReceivedHandler(std::function<void()> handler) override {
        received = std::move(handler);
    }
    void SetLostHandler(std::function<void(const std::string&)> handler) override {
        lost = std::move(handler);
    }

    // Hands the box's oldest reply over; false when it has none.
    bool Deliver() {
        if (box_.replies.empty()) return false;
        const TCommandFrame reply = box_.replies.front();
        box_.replies.pop_front();
        box_.Receive(std::string(reply.begin(), reply.end()));
        if (received) received();
        return true;
    }

    std::function<void()> received;
    std::function<void(const std::string&)> lost;
    std::optional<std::string> failReadsWith;

private:
    BoxPort& box_;
};

class LineTimer : public INotifyingReplyTimer {
public:
    void Start() override { active = true; }
    void Stop() override { active = false; }
    bool IsActive() const override { return active; }
    void SetTimeoutHandler(std::function<void()> handler) override { fire = std::move(handler); }
    bool active = false;
    std::function<void()> fire;
};

// Each turn of the loop first runs the test's own turn, if any, then hands one reply over. A
// loop with nothing left to hand over runs out its idle time; one without an idle time would
// wait for good, which fails the test.
class PumpedWait : public IEventWait {
public:
    explicit PumpedWait(LinePort& port) : port_(port) {}
    bool Wait(int idleMs) override {
        waits.push_back(idleMs);
        woken_ = false;
        while (!woken_) {
            ++turns;
            if (onTurn) onTurn(turns);
            if (woken_) break;
            if (!port_.Deliver()) {
                if (idleMs > 0) return true;
                throw std::runtime_error("the session waits for good");
            }
        }
        return false;
    }
    void Wake() override { woken_ = true; }

    std::vector<int> waits;
    int turns = 0;
    std::function<void(int turn)> onTurn;

private:
    LinePort& port_;
    bool woken_ = false;
};

struct SessionRig {
    explicit SessionRig(bool waits = true)
        : session(setting, {port, pause, timer, waits ? &wait : nullptr}, view, controls,
                  connection) {}

    EventLog log;
    sim::BoxEmulator box{2, 100};
    TAlignSetting setting;
    BoxPort boxPort{log, box};
    LinePort port{boxPort};
    RecordingPause pause{log};
    LineTimer timer;
    PumpedWait wait{port};
    FakeSequencerView view{log};
    RecordingControls controls;
    FakeConnectionView connection;
    TBoxSession session;
};

// The error a session call returned; fails the test when it returned none.
template <class T>
TSessionError SessionErrorOf(const TSessionResult<T>& result) {
    if (!result) return result.Error();
    ADD_FAILURE() << "no session error";
    return {};
}

TEST(BoxSession, AnOpenThatFailsIsSaidInOneTextAndLeavesNothingOpen) {
    struct Case {
        std::string port;
        std::optional<std::string> platform;
        std::string says;
    };
    const Case cases[] = {
        {"/dev/ttyUSB3", "Permission denied", "cannot open port /dev/ttyUSB3: Permission denied"},
        // Refused before the serial layer sees the name.
        {"/dev/tty\x01", std::nullopt, "cannot open port /dev/tty\x01: "},
    };
    for (const Case& c : cases) {
        SessionRig r;
        r.connection.selected = c.port;
        r.boxPort.failOpenWith = c.platform;
        const TSessionError e = SessionErrorOf(r.session.Connect());
        EXPECT_EQ(e.kind, TSessionError::TKind::CannotOpen) << c.port;
        EXPECT_EQ(e.text.rfind(c.says, 0), 0u) << e.text;
        EXPECT_FALSE(r.session.Link().IsOpen());
        EXPECT_TRUE(r.boxPort.written.empty());
        EXPECT_TRUE(r.wait.waits.empty()) << "waited for a line that is not open";
    }
}

TEST(BoxSession, ConnectReturnsOnceTheBoxHasSaidWhatItIs) {
    SessionRig r;
    r.box.SetOutputMode(3);
    r.box.SetModel(105);
    const TSessionResult<TBoxIdentity> connected = r.session.Connect();
    ASSERT_TRUE(connected) << connected.Error().text;
    const TBoxIdentity& id = *connected;
    EXPECT_TRUE(id.Complete());
    EXPECT_EQ(id.OutputMode, 3);
    EXPECT_EQ(id.Model, 105);
    EXPECT_TRUE(id.SingleOutput);
    // Every wait gives up after the reply time-out without a reply, and none had to.
    for (int ms : r.wait.waits) EXPECT_EQ(ms, kReplyTimeoutMs);
    EXPECT_EQ(r.boxPort.framesWritten, 2);
    EXPECT_FALSE(r.session.Failure());
}

TEST(BoxSession, ConnectGivesUpNamingTheQueryTheBoxLeftUnanswered) {
    const std::pair<int, std::string> cases[] = {
        {0, "the box did not answer the output resolution query within 2000 ms"},
        {1, "the box did not answer the model query within 2000 ms"},
    };
    for (const auto& [answered, says] : cases) {
        SessionRig r;
        r.boxPort.silentAfter = answered;
        const TSessionError e = SessionErrorOf(r.session.Connect());
        EXPECT_EQ(e.kind, TSessionError::TKind::NoAnswer);
        EXPECT_EQ(e.text, says);
    }
}

TEST(BoxSession, ALostLineIsSaidOnceAndEndsTheWait) {
    SessionRig r;
    std::vector<std::string> told;
    int after = 0;
    r.session.SetHooks(
        {{}, [&](const std::string& text) { told.push_back(text); }, [&] { ++after; }});
    // The line goes before the box has answered; the platform tells the loss twice.
    r.wait.onTurn = [&](int turn) {
        if (turn != 1) return;
        r.port.lost("");
        r.port.lost("Input/output error");
    };
    const TSessionError e = SessionErrorOf(r.session.Connect());
    EXPECT_EQ(e.kind, TSessionError::TKind::LineLost);
    EXPECT_EQ(
        e.text,
        std::string("lost the line to the box on /dev/ttyS0: the device went away or hung up"));
    EXPECT_EQ(told, std::vector<std::string>{""});
    EXPECT_EQ(r.connection.errors, std::vector<std::string>{"The serial line was lost."});
    EXPECT_EQ(after, 2);
    EXPECT_FALSE(r.session.Link().IsOpen());
    EXPECT_EQ(r.session.Failure(), "the device went away or hung up");
}

TEST(BoxSession, AnOperationRunsToItsEndOnTheIndexItNames) {
    SessionRig r;
    ASSERT_TRUE(r.session.Connect());
    PutIntoBox(r.box, 3, SampleValues(3));
    PutIntoBox(r.box, 1, SampleValues(1));
    const TSessionResult<TOperationResult> ran =
        r.session.RunToEnd(std::make_unique<TReadIndex>(3), "read");
    ASSERT_TRUE(ran) << ran.Error().text;
    const TOperationResult& result = *ran;
    EXPECT_EQ(result.Kind, TResultKind::Done);
    EXPECT_EQ(result.Values, SampleValues(3));
    EXPECT_EQ(SnapshotValues(r.setting), SampleValues(3));
}

TEST(BoxSession, AnOperationOnAClosedLineIsRefusedNamingThePort) {
    SessionRig r;
    ASSERT_TRUE(r.session.Connect());
    r.session.Close();
    const TSessionError e =
        SessionErrorOf(r.session.RunToEnd(std::make_unique<TReadIndex>(2), "read"));
    EXPECT_EQ(e.kind, TSessionError::TKind::Refused);
    EXPECT_EQ(e.text, std::string("cannot read: port /dev/ttyS0 is not open"));
}

// trevok-cli and a site's boxes wait in a loop of their own: an error inside the line's events
// ends that wait. The window waits nowhere; the error goes on to the port's guard (its box).
TEST(BoxSession, AnErrorInsideTheLinesEventsEndsTheWaitOnlyWhereTheSessionWaits) {
    SessionRig waiting;
    waiting.port.failReadsWith = "Input/output error";
    const TSessionError e = SessionErrorOf(waiting.session.Connect());
    EXPECT_EQ(e.kind, TSessionError::TKind::LineLost);
    EXPECT_EQ(e.text, std::string("lost the line to the box on /dev/ttyS0: Input/output error"));

    SessionRig window(false);
    window.session.Toggle();
    ASSERT_TRUE(window.session.Link().IsOpen());
    window.port.failReadsWith = "Input/output error";
    EXPECT_THROW(window.port.Deliver(), PortError);
    EXPECT_FALSE(window.session.Failure());
}

TEST(BoxSession, TheWindowsDispatcherRunsEachStepAndItsHookHearsTheIdentity) {
    SessionRig r(false);
    int dispatched = 0;
    r.session.SetFrameReceivedDispatcher([&] {
        ++dispatched;
        r.session.Link().RunSequenceStep();
    });
    std::vector<TBoxIdentity> heard;
    r.session.SetHooks({[&](const TBoxIdentity& id) { heard.push_back(id); }, {}, {}});
    r.session.Toggle();
    while (r.port.Deliver()) {
    }
    EXPECT_EQ(dispatched, 2);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_TRUE(heard.back().Complete());
}

// Why an operation stopped is said in one place for trevok-cli and every box of a site.
TEST(SessionTexts, AnOperationThatStoppedIsSaidByHowItEnded) {
    const auto ended = [](TResultKind kind, const std::string& activity, const std::string& why) {
        TOperationResult r;
        r.Kind = kind;
        r.Activity = activity;
        r.Index = 4;
        r.Reason = why;
        return r;
    };
    const struct {
        TOperationResult r;
        std::string says;
    } cases[] = {
        {ended(TResultKind::Done, "read", ""), ""},
        {ended(TResultKind::Different, "verify", ""), ""},
        {ended(TResultKind::TimedOut, "read", ""),
         "the box did not answer in time while trying to read (no reply within 2000 ms to "
         "the model query)"},
        {ended(TResultKind::LineFailed, "write", ""),
         "lost the line to the box on /dev/ttyUSB0: the device went away or hung up"},
        {ended(TResultKind::FileFailed, "keep a safety copy", "disk full"),
         "cannot keep a safety copy of index 4, so it was not overwritten: disk full"},
        {ended(TResultKind::FileFailed, "write the backup file", "Cannot create file x"),
         "Cannot create file x"},
        {ended(TResultKind::Interrupted, "reset", ""),
         "cannot reset: another operation cut into it"},
        {ended(TResultKind::BadReply, "read", "S00XAA0001"),
         "the box's reply did not answer the request while trying to read (S00XAA0001)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OperationFailureMessage(c.r, "/dev/ttyUSB0", "the model query"), c.says)
            << c.says;

    // How far a write got ends the line, unless the caller accounts for every index itself.
    TOperationResult cut = ended(TResultKind::TimedOut, "write", "");
    cut.Reached = TWriteReached{4, 3, 22, false};
    const std::string said = OperationFailureMessage(cut, "p", "a frame");
    EXPECT_EQ(said.substr(said.find(')')), "); index 4: 3 of 22 values written, hold off not sent");
    TWriteAccount account;
    account.written = {1};
    account.readBack = {1};
    const std::string accounted = OperationFailureMessage(cut, "p", "a frame", &account);
    EXPECT_EQ(accounted.substr(accounted.find(')')), "); " + AccountText(account));
    const TWriteAccount none;
    EXPECT_EQ(OperationFailureMessage(cut, "p", "a frame", &none).back(), ')');
}

}  // namespace
