// TQtComPort on its own, over a real pseudo-terminal.
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <grp.h>

#include "LinkRig.h"
#include "device/qt/SlotGuard.h"

namespace trevok::testing {
namespace {

using namespace std::chrono_literals;

TEST(QtComPort, OpenErrorsCarryThePlatformText) {
    App();
    TQtComPort port;
    try {
        port.Open("/dev/trevok-no-such-port");
        FAIL() << "opened a missing port";
    } catch (const PortError& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("No such file or directory"));
    }
    EXPECT_FALSE(port.IsOpen());
    // Not a serial line at all: still a message that says what went wrong.
    for (const char* name : {"", "/dev/null"}) {
        SCOPED_TRACE(name);
        try {
            port.Open(name);
            FAIL() << "opened " << name;
        } catch (const PortError& e) {
            EXPECT_STRNE(e.what(), "");
            EXPECT_STRNE(e.what(), "No error");
        }
    }

    sim::PtyBoxServer server;
    server.Start();
    TQtComPort first, second;
    first.Open(server.SlavePath());
    EXPECT_TRUE(first.IsOpen());
    EXPECT_THROW(second.Open(server.SlavePath()), PortError);
    EXPECT_FALSE(second.IsOpen());
    EXPECT_TRUE(first.IsOpen());
}

TEST(QtComPort, PermissionHintNamesTheOwningGroup) {
    sim::PtyBoxServer server;
    server.Start();
    struct stat st {};
    ASSERT_EQ(stat(server.SlavePath().c_str(), &st), 0);
    const group* g = getgrgid(st.st_gid);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(PermissionHint(server.SlavePath()), "Add your user to the group '" +
                                                      std::string(g->gr_name) + "' that owns " +
                                                      server.SlavePath() + ", then log in again.");
    EXPECT_EQ(PermissionHint("/dev/trevok-no-such-port"), "");
    EXPECT_EQ(DevicePath("ttyUSB0"), "/dev/ttyUSB0");
    EXPECT_EQ(DevicePath("/tmp/box"), "/tmp/box");
}

TEST(QtComPort, WriteReturnsWithTheFrameOnTheLine) {
    // Without the event loop in between, as in the pauses of a real-time change: the
    // first frame must leave before the pause, not together with the second.
    App();
    sim::PtyBoxServer server;
    server.Start();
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
    server.Start();
    std::vector<std::string> reported;
    SetErrorReporter([&](const std::string& m) { reported.push_back(m); });
    TQtComPort port;
    int calls = 0;
    port.SetReceivedHandler([&] {
        ++calls;
        std::uint8_t buf[64];
        port.Read(buf, sizeof buf);
        throw PortError("handler failed");
    });
    port.Open(server.SlavePath());
    port.Write(MakeFrame("S00MDNR001"));
    ASSERT_TRUE(RunUntil([&] { return calls >= 1; }, 10s));
    port.Write(MakeFrame("S00MDNR001"));
    EXPECT_TRUE(RunUntil([&] { return calls >= 2; }, 10s));
    SetErrorReporter({});
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported[0], "handler failed");
}

TEST(QtComPort, ClearingWhileBytesArriveDoesNotStopReading) {
    App();
    sim::PtyBoxServer server;
    server.Start();
    TQtComPort port;
    int calls = 0;
    port.SetReceivedHandler([&] { ++calls; });
    port.Open(server.SlavePath());
    for (int round = 0; round < 20; ++round) {
        server.Inject(std::string(300, 'x'));
        port.ClearBuffers();
        RunFor(5ms);
    }
    port.ClearBuffers();
    RunFor(50ms);
    const int before = calls;
    port.Write(MakeFrame("S00MDNR001"));
    EXPECT_TRUE(RunUntil([&] { return calls > before && port.BytesWaiting() >= 12; }, 10s));
    EXPECT_TRUE(port.IsOpen());
}

TEST(QtComPort, HangUpIsReportedOnceAndClosesThePort) {
    App();
    sim::PtyBoxServer server;
    server.Start();
    TQtComPort port;
    std::vector<std::string> lost;
    port.SetLostHandler([&](const std::string& text) { lost.push_back(text); });
    port.Open(server.SlavePath());
    server.HangUp();
    ASSERT_TRUE(RunUntil([&] { return !lost.empty(); }, 10s));
    RunFor(300ms);
    EXPECT_EQ(lost.size(), 1u);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_THROW(port.Write(MakeFrame("S00MDNR001")), PortError);

    // Our own close is no loss.
    sim::PtyBoxServer other;
    other.Start();
    port.Open(other.SlavePath());
    port.Close();
    other.HangUp();
    RunFor(200ms);
    EXPECT_EQ(lost.size(), 1u);
}

}  // namespace
}  // namespace trevok::testing
