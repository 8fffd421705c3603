// trevok-cli against a real serial device server: ser2net on the loopback over emulated boxes on
// pseudo-terminals, raw and telnet with the COM port option. What the box sees must be frame for
// frame what it sees on a direct line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ProcessRunner.h"
#include "files/SiteFile.h"
#include "sim/PtyBoxServer.h"
#include "support/Must.h"
#include "support/Ser2net.h"

namespace trevok::cli::testing {
namespace {

using ::testing::HasSubstr;
using trevok::testing::Ser2netMode;
using trevok::testing::Ser2netServer;

const std::string kCli = TREVOK_CLI_PATH;

// Puts --port and its value in front of the command, so callers pass only the command and its own
// options.
RunResult Cli(const std::string& port, std::vector<std::string> args) {
    args.insert(args.begin(), {"--port", port});
    return Run(kCli, args);
}

std::vector<std::string> Frames(const sim::PtyBoxServer& box) {
    std::vector<std::string> frames;
    for (const auto& f : box.Record()) frames.push_back(f.Bytes);
    return frames;
}

// One value for each of the 22 fields of an index. They differ from one another, so two swapped
// fields would show in the file read back.
const std::vector<std::int32_t> kValues = {11, 22,  1901, 33,   44,  55,  1802, 66, 77, 88, 1703,
                                           99, 101, 111,  1604, 121, 140, 70,   31, 69, 5,  470};

// Writes a site file with one box on the given port. The loop range and time belong to the box and
// the other 20 values to an index; only slot 2 of the indices is filled.
void SaveSite(const std::string& path, const std::string& port) {
    TSite site;
    site.name = "rack";
    TSiteBox box;
    box.name = "stage-left";
    box.port = port;
    box.loopRange = 3;
    box.loopTime = 120;
    std::array<std::int32_t, kSiteIndexFieldCount> v = {
        10, 20, 1900, 30, 40, 50, 1800, 60, 70, 80, 1700, 90, 100, 110, 1600, 120, 150, 75, 33, 66};
    box.indices[2] = v;
    site.boxes.push_back(box);
    Must(SaveSiteFile(path, site));
}

// What one box is asked in a session of the four commands, and what the tool says of it.
struct Session {
    std::vector<std::string> frames;
    std::string identify, readBack;
};

// Runs the same four commands whichever port it is given, so that two sessions can be compared.
// The record is cleared first and copied last, which makes the frames those of this session alone.
// The read follows a write to the same index, so what it returns does not depend on what the box
// held before.
Session RunCommands(sim::PtyBoxServer& box, const std::string& port, const TempDir& dir) {
    Session s;
    box.ClearRecord();
    const std::string in = dir.Path("in.qlx"), out = dir.Path("out.qlx"), site = dir.Path("s.json");
    WriteFile(in, SettingFile(kValues));
    SaveSite(site, port);
    RunResult r = Cli(port, {"identify"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    s.identify = r.out;
    r = Cli(port, {"write", "--index", "4", in});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    r = Cli(port, {"read", "--index", "4", "-o", out});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    s.readBack = ReadFile(out);
    // No --port here: the push takes the port from the site file, which is why SaveSite was given
    // it.
    r = Run(kCli, {"site", "push", site});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    s.frames = Frames(box);
    return s;
}

// An emulated box served by ser2net in the mode under test.
class Ser2netLine : public ::testing::TestWithParam<Ser2netMode> {
protected:
    void SetUp() override {
        if (Ser2netServer::Program().empty())
            GTEST_SKIP() << "ser2net is not installed (scripts/install-deps.sh installs it)";
        Must(box.Start());
        // The box has to be started first, because the server is configured with the path of its
        // pseudo-terminal.
        server = std::make_unique<Ser2netServer>(
            std::vector<trevok::testing::Ser2netLine>{{box.SlavePath(), GetParam()}});
        ASSERT_TRUE(server->Started()) << server->Error();
        port = server->PortName(0);
    }

    TempDir dir;
    sim::PtyBoxServer box;
    // Declared after the box, so it is destroyed before it, and the server is gone by the time its
    // pseudo-terminal closes.
    std::unique_ptr<Ser2netServer> server;
    std::string port;
};

INSTANTIATE_TEST_SUITE_P(Modes, Ser2netLine,
                         ::testing::Values(Ser2netMode::Raw, Ser2netMode::Rfc2217),
                         [](const auto& info) {
                             return info.param == Ser2netMode::Raw ? "Raw" : "Rfc2217";
                         });

TEST_P(Ser2netLine, IdentifyWriteReadAndSitePushAreFrameForFrameThoseOfADirectLine) {
    // The reference session goes straight to the pseudo-terminal. The server is already running at
    // this point but has no client.
    const Session direct = RunCommands(box, box.SlavePath(), dir);
    // Guards against two sessions that agree only because little was sent: at least 24 frames for
    // the write and 22 for the read must be there.
    ASSERT_GE(direct.frames.size(), 24u + 22u);
    EXPECT_EQ(direct.readBack, SettingFile(kValues));
    EXPECT_EQ(direct.frames.front(), "S00OPMR000\r\n");

    const Session net = RunCommands(box, port, dir);
    EXPECT_EQ(net.frames, direct.frames);
    EXPECT_EQ(net.identify, direct.identify);
    EXPECT_EQ(net.readBack, direct.readBack);
    // RunCommands cleared the record before the second session, so these are the frames that came
    // through the server.
    for (const auto& f : box.Record()) EXPECT_TRUE(f.Accepted) << f.Bytes << f.Reason;
}

TEST_P(Ser2netLine, AServerStoppedInTheMiddleOfAWriteIsALostLineAndThePartlyWrittenIndexIsSaid) {
    const std::string in = dir.Path("in.qlx");
    WriteFile(in, SettingFile(kValues));
    RunResult r;
    // Run returns only when the tool has ended, so it needs a thread of its own while this one
    // watches the box and stops the server.
    std::thread cli([&] { r = Cli(port, {"write", "--index", "4", in}); });
    // The identification's two frames, the hold and a few values: then the server dies.
    const bool reached = box.WaitForFrames(2 + 6, std::chrono::milliseconds(15000));
    server->Kill();
    // The join comes before any ASSERT: leaving the test with a thread still joinable would
    // terminate the whole program. It also makes r readable here without a race.
    cli.join();
    ASSERT_TRUE(reached);
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_THAT(r.err, HasSubstr("lost the line to the box on " + port +
                                 ": the device went away or hung up"));
    EXPECT_THAT(r.err, HasSubstr("; index 4: "));
    // The number of values is left open, because how far the write got when the server died
    // depends on timing.
    EXPECT_THAT(r.err, HasSubstr(" of 22 values written, hold off not sent"));
}

TEST_P(Ser2netLine, APortHeldByAnotherClientIsBusyAndItsNoticeIsNoReply) {
    // Another client holds the line (and says nothing on it).
    const int holder = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(server->TcpPort(0)));
    ASSERT_EQ(connect(holder, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // Gives the server time to accept the holder and take the serial port for it; otherwise the
    // tool might get there first.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    box.ClearRecord();
    const RunResult r = Cli(port, {"identify"});
    close(holder);
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_THAT(r.err, HasSubstr("127.0.0.1:" + std::to_string(server->TcpPort(0)) +
                                 " is busy: another client holds its serial port"));
    EXPECT_THAT(r.out + r.err, ::testing::Not(HasSubstr("Port already in use")));
    // The refusal must come before anything is sent on the line, so the box has seen no frame at
    // all.
    EXPECT_TRUE(Frames(box).empty());
}

TEST(Ser2net, AClosedPortOnTheLoopbackCannotBeReached) {
    int closedPort = 0;
    // Binding picks a free port, and closing the socket at once leaves nobody listening there, so
    // the connection is refused.
    close(trevok::testing::BindLoopback(closedPort));
    const RunResult r = Cli("tcp://127.0.0.1:" + std::to_string(closedPort), {"identify"});
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_THAT(r.err, HasSubstr("cannot reach 127.0.0.1:" + std::to_string(closedPort) +
                                 ": Connection refused"));
}

}  // namespace
}  // namespace trevok::cli::testing
