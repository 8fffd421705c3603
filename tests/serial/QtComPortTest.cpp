// TQtComPort on its own, over a real pseudo-terminal.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "LinkRig.h"
#include "device/qt/SlotGuard.h"
#include "support/Must.h"

namespace trevok::testing {
namespace {

using namespace std::chrono_literals;

// Exercises TQtComPort against the pseudo-terminal that sim::PtyBoxServer offers, from opening
// through writing, reading and clearing to the loss of the line. Tests that use a port call App()
// first and start the server before asking it for SlavePath(). Where a handler has to fire, the
// test runs the event loop through RunUntil or RunFor, because received bytes and hang-ups are
// reported from there. The hint test needs none of this: it feeds a table of permissions to
// OpenFailureHint and compares texts.
TEST(QtComPort, OpenErrorsCarryThePlatformText) {
    App();
    TQtComPort port;
    try {
        port.Open("/dev/trevok-no-such-port");
        FAIL() << "opened a missing port";
    } catch (const PortError& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("No such file or directory"));
    }
    // A failed open must leave the object closed and reusable, since the loop below opens the same
    // port again.
    EXPECT_FALSE(port.IsOpen());
    // Not a serial line at all: still a message that says what went wrong.
    for (const char* name : {"", "/dev/null"}) {
        SCOPED_TRACE(name);
        try {
            port.Open(name);
            FAIL() << "opened " << name;
        } catch (const PortError& e) {
            EXPECT_STRNE(e.what(), "");
            // "No error" is Qt's text for a port without a recorded error, so seeing it here would
            // mean the failure was reported without its cause.
            EXPECT_STRNE(e.what(), "No error");
        }
    }

    sim::PtyBoxServer server;
    Must(server.Start());
    // Two separate objects, so the refusal comes from the lock on the device and not from a port
    // that knows it is already open.
    TQtComPort first, second;
    first.Open(server.SlavePath());
    EXPECT_TRUE(first.IsOpen());
    // Busy: the platform's text, and who is in the way rather than a group to join.
    try {
        second.Open(server.SlavePath());
        FAIL() << "opened a port that is in use";
    } catch (const PortError& e) {
        EXPECT_THAT(e.what(), ::testing::StartsWith("Permission error while locking the device"));
        EXPECT_THAT(e.what(), ::testing::EndsWith(". Another program holds " + server.SlavePath() +
                                                  "; close it there, then connect again."));
        EXPECT_THAT(e.what(), ::testing::Not(::testing::HasSubstr("group")));
    }
    EXPECT_FALSE(second.IsOpen());
    // The refused attempt must not disturb the port that holds the line.
    EXPECT_TRUE(first.IsOpen());
}

TEST(QtComPort, OpenFailureHintOnlyNamesWhatCanHelp) {
    const std::string path = "/dev/ttyUSB0";
    const std::string join =
        "Add your user to the group 'dialout' that owns /dev/ttyUSB0, then log in again.";
    const std::string busy =
        "Another program holds /dev/ttyUSB0; close it there, then connect again.";
    constexpr unsigned kUser = 1000, kDialout = 20;
    struct Row {
        const char* what;
        TOpenError error;
        // The mode is the octal permission word, and the user is the one trying to open: 0660 lets
        // owner and group read and write and gives others nothing.
        unsigned mode, owner, group, user;
        std::vector<unsigned> userGroups;
        std::string hint;
    };
    // Only one class of bits counts, the owner's before the group's before the others'. With mode
    // 0060 and the user as owner, the owner digit 0 denies although the group digit is 6, so
    // joining the group would not help and the hint stays empty. Where the bits that count do
    // grant access, a permission error can only mean another holder.
    const Row rows[] = {
        {"group grants, user not in it",
         TOpenError::Permission,
         0660,
         0,
         kDialout,
         kUser,
         {kUser},
         join},
        {"user in a supplementary group: a holder refused",
         TOpenError::Permission,
         0660,
         0,
         kDialout,
         kUser,
         {kUser, 27, kDialout},
         busy},
        {"group only reads", TOpenError::Permission, 0640, 0, kDialout, kUser, {kUser}, ""},
        {"root-only device", TOpenError::Permission, 0600, 0, 0, kUser, {kUser}, ""},
        {"group root grants", TOpenError::Permission, 0660, 0, 0, kUser, {kUser}, ""},
        {"everybody may: a holder refused",
         TOpenError::Permission,
         0666,
         0,
         0,
         kUser,
         {kUser},
         busy},
        {"root is refused only by a holder", TOpenError::Permission, 0600, 0, 0, 0, {0}, busy},
        {"owner's own bits deny",
         TOpenError::Permission,
         0060,
         kUser,
         kDialout,
         kUser,
         {kUser},
         ""},
        {"owner may: a holder refused",
         TOpenError::Permission,
         0600,
         kUser,
         kDialout,
         kUser,
         {kUser},
         busy},
        {"not a permission error", TOpenError::Other, 0660, 0, kDialout, kUser, {kUser}, ""},
    };
    for (const Row& r : rows) {
        // Every row passes the name "dialout", even those with group 0, so leaving out the advice
        // to join root's group has to rest on the number.
        const TPortAccess access{r.mode, r.owner, r.group, "dialout", r.user, r.userGroups};
        EXPECT_EQ(OpenFailureHint(r.error, access, path), r.hint) << r.what;
    }
}

TEST(QtComPort, WriteReturnsWithTheFrameOnTheLine) {
    // Without the event loop in between, as in the pauses of a real-time change: the
    // first frame must leave before the pause, not together with the second.
    App();
    sim::PtyBoxServer server;
    Must(server.Start());
    TQtComPort port;
    port.Open(server.SlavePath());
    TSleepPause pause;
    port.Write(MakeFrame("S00MMB+001"));
    pause.SleepMs(30);
    port.Write(MakeFrame("S00XAA0640"));
    ASSERT_TRUE(server.WaitForFrames(2, 2s));
    const auto record = server.Record();
    EXPECT_TRUE(record[0].Accepted && record[1].Accepted);
    // Batched frames would arrive within a millisecond; the margin is for scheduling jitter.
    EXPECT_GE(record[1].Arrival - record[0].Arrival, 15ms);
}

TEST(QtComPort, AnExceptionInTheHandlerIsReportedAndReadingGoesOn) {
    App();
    sim::PtyBoxServer server;
    Must(server.Start());
    std::vector<std::string> reported;
    TQtComPort port(TSlotGuard([&](const std::string& m) { reported.push_back(m); }));
    int calls = 0;
    port.SetReceivedHandler([&] {
        ++calls;
        std::uint8_t buf[64];
        // The bytes are taken before the throw, so the second call has to come from newly arrived
        // bytes.
        port.Read(buf, sizeof buf);
        throw PortError("handler failed");
    });
    port.Open(server.SlavePath());
    port.Write(MakeFrame("S00MDNR001"));
    ASSERT_TRUE(RunUntil([&] { return calls >= 1; }, 10s));
    port.Write(MakeFrame("S00MDNR001"));
    EXPECT_TRUE(RunUntil([&] { return calls >= 2; }, 10s));
    ASSERT_FALSE(reported.empty());
    // A reply may arrive in pieces and call the handler more than once, so only the first report
    // is compared.
    EXPECT_EQ(reported[0], "handler failed");
}

TEST(QtComPort, ClearingWhileBytesArriveDoesNotStopReading) {
    App();
    sim::PtyBoxServer server;
    Must(server.Start());
    TQtComPort port;
    int calls = 0;
    // The handler only counts and reads nothing, so bytes stay in the port until ClearBuffers
    // drops them.
    port.SetReceivedHandler([&] { ++calls; });
    port.Open(server.SlavePath());
    for (int round = 0; round < 20; ++round) {
        server.Inject(std::string(300, 'x'));
        // Clearing directly after the injection, with no event loop turn between, lets the clear
        // meet bytes still on their way; 20 rounds vary the timing.
        port.ClearBuffers();
        RunFor(5ms);
    }
    port.ClearBuffers();
    // Stragglers get time to arrive before the count is taken, so that they are not mistaken for
    // the reply below.
    RunFor(50ms);
    const int before = calls;
    port.Write(MakeFrame("S00MDNR001"));
    // One reply is 12 bytes long. Asking for a new call as well shows that notification still
    // works, not just that bytes are there.
    EXPECT_TRUE(RunUntil([&] { return calls > before && port.BytesWaiting() >= 12; }, 10s));
    EXPECT_TRUE(port.IsOpen());
}

TEST(QtComPort, HangUpIsReportedOnceAndClosesThePort) {
    App();
    sim::PtyBoxServer server;
    Must(server.Start());
    TQtComPort port;
    std::vector<std::string> lost;
    port.SetLostHandler([&](const std::string& text) { lost.push_back(text); });
    port.Open(server.SlavePath());
    server.HangUp();
    ASSERT_TRUE(RunUntil([&] { return !lost.empty(); }, 10s));
    // Keeps the loop running after the first report, so that a repeated one would be caught by the
    // count.
    RunFor(300ms);
    EXPECT_EQ(lost.size(), 1u);
    // rfind from position 0 is a prefix test, so further text may follow.
    EXPECT_EQ(lost[0].rfind("the device went away or hung up", 0), 0u) << lost[0];
    EXPECT_FALSE(port.IsOpen());
    // Writing after the loss must throw rather than drop the frame silently.
    EXPECT_THROW(port.Write(MakeFrame("S00MDNR001")), PortError);

    // Our own close is no loss.
    sim::PtyBoxServer other;
    Must(other.Start());
    // Reuses the port that lost its line, with the same lost handler still set, so a wrong report
    // would raise the count to 2.
    port.Open(other.SlavePath());
    port.Close();
    other.HangUp();
    RunFor(200ms);
    EXPECT_EQ(lost.size(), 1u);
}

}  // namespace
}  // namespace trevok::testing
