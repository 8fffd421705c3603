// trevok-cli reaching a box behind a serial device server: the emulated box on its
// pseudo-terminal is served on a local TCP port by socat, and a second socat gives the
// local link the tool opens, as an installer would set it up for a rack.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "ProcessRunner.h"

extern char** environ;

namespace trevok::cli::testing {
namespace {

const std::string kCli = TREVOK_CLI_PATH;

RunResult Cli(const std::vector<std::string>& args) { return Run(kCli, args); }

// A process in the background, killed when this goes away.
class Background {
public:
    explicit Background(const std::vector<std::string>& argv) {
        std::vector<char*> a;
        for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
        a.push_back(nullptr);
        if (posix_spawnp(&pid_, a[0], nullptr, nullptr, a.data(), environ) != 0) pid_ = -1;
    }
    ~Background() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;
    bool Started() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

bool HaveSocat() { return Run("/bin/sh", {"-c", "command -v socat"}).exitCode == 0; }

// A loopback port nobody listens on right now.
int FreeLocalPort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    close(s);
    return ntohs(a.sin_port);
}

bool WaitForPath(const std::string& path, int limitMs) {
    for (int waited = 0; waited < limitMs; waited += 20) {
        if (Exists(path)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// The server side forks a child per connection; a child that still drains its last
// connection would read the box's replies meant for the next one.
bool WaitUntilChildless(pid_t server, int limitMs) {
    for (int waited = 0; waited < limitMs; waited += 20) {
        if (Run("/usr/bin/pgrep", {"-P", std::to_string(server)}).exitCode == 1) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// One run of the documented client side: a link that connects once the tool opens it and
// ends when the tool closes it (a loop around it serves the next run).
RunResult ThroughBridge(pid_t server, int tcpPort, const std::string& link,
                        std::vector<std::string> args) {
    if (!WaitUntilChildless(server, 5000)) return {};
    Background client({"socat", "PTY,link=" + link + ",raw,echo=0,wait-slave",
                       "TCP:127.0.0.1:" + std::to_string(tcpPort)});
    if (!client.Started() || !WaitForPath(link, 5000)) return {};
    args.insert(args.begin(), {"--port", link});
    return Run(kCli, args);
}

TEST(SerialBridge, WriteAndReadThroughSocatAreByteForByteThoseOfADirectLine) {
    if (!HaveSocat())
        GTEST_SKIP() << "socat is not installed (scripts/install-deps.sh installs it)";
    TempDir dir;
    const std::string in = dir.Path("in.qlx");
    const std::vector<std::int32_t> values = {11, 22,  1901, 33,   44,  55,  1802, 66, 77, 88, 1703,
                                              99, 101, 111,  1604, 121, 140, 70,   31, 69, 5,  470};
    WriteFile(in, SettingFile(values));

    // The reference: the same two commands on a direct pseudo-terminal.
    SimProcess direct({"--verbose"});
    ASSERT_FALSE(direct.Port().empty());
    ASSERT_EQ(Cli({"--port", direct.Port(), "write", "--index", "4", in}).exitCode, 0);
    ASSERT_EQ(Cli({"--port", direct.Port(), "read", "--index", "4", "-o", dir.Path("direct.qlx")})
                  .exitCode,
              0);
    const std::string directFrames = direct.Stop();

    SimProcess box({"--verbose"});
    ASSERT_FALSE(box.Port().empty());
    const int tcpPort = FreeLocalPort();
    Background server({"socat",
                       "TCP-LISTEN:" + std::to_string(tcpPort) + ",bind=127.0.0.1,reuseaddr,fork",
                       "FILE:" + box.Port() + ",raw,echo=0"});
    ASSERT_TRUE(server.Started());
    const std::string link = dir.Path("remote-box");

    RunResult r = ThroughBridge(server.Pid(), tcpPort, link, {"write", "--index", "4", in});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = ThroughBridge(server.Pid(), tcpPort, link,
                      {"read", "--index", "4", "-o", dir.Path("bridged.qlx")});
    ASSERT_EQ(r.exitCode, 0) << r.err;

    EXPECT_EQ(ReadFile(dir.Path("bridged.qlx")), SettingFile(values));
    EXPECT_EQ(ReadFile(dir.Path("bridged.qlx")), ReadFile(dir.Path("direct.qlx")));
    const std::string bridgedFrames = box.Stop();
    EXPECT_NE(bridgedFrames.find("S00XDAR000"), std::string::npos) << bridgedFrames;
    EXPECT_EQ(bridgedFrames, directFrames);
}

}  // namespace
}  // namespace trevok::cli::testing
