// The network port on its own, against scripted servers on the loopback: what a device server
// can do wrong that a well-behaved one (tests in Ser2netTest.cpp) never does.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "device/LineLoss.h"
#include "device/qt/QtNetPort.h"
#include "device/qt/QtPort.h"
#include "support/Ser2net.h"

namespace trevok::testing {
namespace {

using ::testing::HasSubstr;
using Clock = std::chrono::steady_clock;

QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "trevok-net";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

bool PumpUntil(const std::function<bool()>& pred, int limitMs = 5000) {
    App();
    const auto end = Clock::now() + std::chrono::milliseconds(limitMs);
    while (!pred()) {
        if (Clock::now() >= end) return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

constexpr std::uint8_t IAC = 255, SB = 250, SE = 240, DO = 253, WILL = 251, NOP = 241, COM = 44;

// A loopback listener; each connection it accepts runs the script on the server's thread.
class ScriptedServer {
public:
    using Script = std::function<void(int fd)>;
    explicit ScriptedServer(Script script, int backlog = 4) : script_(std::move(script)) {
        fd_ = BindLoopback(port_);
        listen(fd_, backlog);
        if (script_)
            thread_ = std::thread([this] {
                pollfd p{fd_, POLLIN, 0};
                if (poll(&p, 1, 10000) <= 0 || stop_) return;
                const int c = accept(fd_, nullptr, nullptr);
                if (c < 0) return;
                script_(c);
                close(c);
            });
    }
    ~ScriptedServer() {
        stop_ = true;
        shutdown(fd_, SHUT_RDWR);
        if (thread_.joinable()) thread_.join();
        close(fd_);
    }
    std::string Name(const char* scheme) const {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_);
    }
    int Port() const { return port_; }

private:
    Script script_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

void Send(int fd, const std::vector<std::uint8_t>& bytes) {
    (void)!write(fd, bytes.data(), bytes.size());
}
void Send(int fd, const std::string& text) { (void)!write(fd, text.data(), text.size()); }

// Reads until `until` holds for what came, the peer closed or limitMs passed.
std::vector<std::uint8_t> ReadUntil(
    int fd, const std::function<bool(const std::vector<std::uint8_t>&)>& until,
    int limitMs = 5000) {
    std::vector<std::uint8_t> got;
    const auto end = Clock::now() + std::chrono::milliseconds(limitMs);
    while (!until(got) && Clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0) continue;
        std::uint8_t buf[256];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        got.insert(got.end(), buf, buf + n);
    }
    return got;
}

// The five line settings have come when five subnegotiations have ended.
bool HasSettings(const std::vector<std::uint8_t>& b) {
    int ends = 0;
    for (std::size_t i = 1; i < b.size(); ++i) ends += b[i - 1] == IAC && b[i] == SE;
    return ends >= 5;
}

std::vector<std::uint8_t> Answer(std::uint8_t code, const std::vector<std::uint8_t>& value) {
    std::vector<std::uint8_t> out{IAC, SB, COM, code};
    for (const std::uint8_t b : value) out.push_back(b);
    out.push_back(IAC);
    out.push_back(SE);
    return out;
}

// A telnet server that takes the option and answers the settings, baud as given.
void Negotiate(int fd, std::uint32_t baud = 115200) {
    Send(fd, std::vector<std::uint8_t>{IAC, DO, COM});
    (void)ReadUntil(fd, HasSettings);
    std::vector<std::uint8_t> answers =
        Answer(101, {static_cast<std::uint8_t>(baud >> 24), static_cast<std::uint8_t>(baud >> 16),
                     static_cast<std::uint8_t>(baud >> 8), static_cast<std::uint8_t>(baud)});
    for (const std::uint8_t code : {102, 103, 104, 105}) {
        const auto a = Answer(code, {static_cast<std::uint8_t>(code == 102 ? 8 : 1)});
        answers.insert(answers.end(), a.begin(), a.end());
    }
    Send(fd, answers);
}

std::string OpenError(INotifyingComPort& port, const std::string& name) {
    App();
    try {
        port.Open(name);
    } catch (const PortError& e) {
        EXPECT_FALSE(port.IsOpen());
        return e.what();
    }
    return "opened";
}

int FreePort() {
    ScriptedServer s(nullptr);
    return s.Port();
}

TEST(NetPort, AServerThatCannotBeReachedOrTurnsTheToolAwayIsSaidSoAndNothingOpens) {
    TQtNetPort port;
    const int closed = FreePort();
    EXPECT_THAT(
        OpenError(port, "tcp://127.0.0.1:" + std::to_string(closed)),
        HasSubstr("cannot reach 127.0.0.1:" + std::to_string(closed) + ": Connection refused"));

    // Closed at once, or the notice a busy server sends first: busy, in either mode.
    for (const char* scheme : {"tcp", "rfc2217"}) {
        SCOPED_TRACE(scheme);
        ScriptedServer closesAtOnce([](int) {});
        EXPECT_THAT(OpenError(port, closesAtOnce.Name(scheme)),
                    HasSubstr(":" + std::to_string(closesAtOnce.Port()) +
                              " is busy: another client holds its serial port"));
        const bool telnet = std::string(scheme) == "rfc2217";
        ScriptedServer inUse([telnet](int fd) {
            if (telnet) Send(fd, std::vector<std::uint8_t>{IAC, WILL, 3, IAC, DO, COM});
            Send(fd, "Port already in use\r\n");
            (void)ReadUntil(
                fd, [](auto&) { return false; }, 300);
        });
        EXPECT_THAT(OpenError(port, inUse.Name(scheme)), HasSubstr(" is busy: "));
    }
    EXPECT_THAT(OpenError(port, "tcp://127.0.0.1"), HasSubstr("the port number is missing"));
}

TEST(NetPort, ATelnetServerMustSetTheLineAsAskedWithinTwoSeconds) {
    TQtNetPort port;
    ScriptedServer silent([](int fd) {
        (void)ReadUntil(
            fd, [](auto&) { return false; }, 4000);
    });
    const auto start = Clock::now();
    EXPECT_THAT(OpenError(port, silent.Name("rfc2217")),
                HasSubstr("did not answer the COM port option (RFC 2217) within 2000 ms; the line "
                          "is not used"));
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(1900));

    ScriptedServer slow([](int fd) {
        Negotiate(fd, 9600);
        (void)ReadUntil(
            fd, [](auto&) { return false; }, 1000);
    });
    EXPECT_THAT(OpenError(port, slow.Name("rfc2217")),
                HasSubstr(":" + std::to_string(slow.Port()) +
                          ": the device server set the line to 9600 baud, not 115200; the line "
                          "is not used"));
}

TEST(NetPort, ConnectingGivesUpAfterThreeSecondsWhenTheServerNeverAnswers) {
    // A listener that accepts nobody, its queue full: the kernel drops further handshakes,
    // as a host that does not answer would.
    ScriptedServer full(nullptr, 0);
    std::vector<int> queued;
    for (int i = 0; i < 4; ++i) {
        const int s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<std::uint16_t>(full.Port()));
        (void)connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        queued.push_back(s);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    TQtNetPort port;
    const auto start = Clock::now();
    const std::string error = OpenError(port, full.Name("tcp"));
    const auto took = Clock::now() - start;
    for (const int s : queued) close(s);
    EXPECT_THAT(error, HasSubstr("cannot reach 127.0.0.1:" + std::to_string(full.Port()) +
                                 ": no answer within 3 s"));
    EXPECT_GE(took, std::chrono::milliseconds(2900));
    EXPECT_LT(took, std::chrono::seconds(10));  // gave up rather than hung
}

TEST(NetPort, TelnetCommandsMidSessionAreTakenOutAndAClosedConnectionIsALostLine) {
    std::promise<std::vector<std::uint8_t>> frameAtServer;
    ScriptedServer server([&frameAtServer](int fd) {
        Negotiate(fd);
        frameAtServer.set_value(ReadUntil(fd, [](auto& b) { return b.size() >= 13; }));
        // The reply with a no-op, a modem state notice and an option offer inside it.
        std::vector<std::uint8_t> reply{'S', '0', '0', 'M', 'D', IAC, NOP, 'N', 'R'};
        const auto notice = Answer(107, {0x30});
        reply.insert(reply.end(), notice.begin(), notice.end());
        reply.insert(reply.end(), {'1', '0', IAC, WILL, 1, '0', '\r', '\n'});
        Send(fd, reply);
        // The refusal of the offer comes back; then the server goes.
        (void)ReadUntil(
            fd, [](auto& b) { return b.size() >= 3; }, 2000);
    });
    // Opened by name through the port the whole program uses.
    TQtPort port;
    // Read where the bytes are announced, as the link does: the server closes right after.
    std::string reply;
    std::vector<std::string> lost;
    port.SetReceivedHandler([&] {
        std::uint8_t buf[64];
        const std::size_t n = port.Read(buf, sizeof buf);
        reply.append(reinterpret_cast<char*>(buf), n);
    });
    port.SetLostHandler([&](const std::string& why) { lost.push_back(why); });
    App();
    port.Open(server.Name("rfc2217"));
    ASSERT_TRUE(port.IsOpen());

    TCommandFrame frame = MakeFrame("S00MDNR001");
    frame[4] = 0xFF;  // no frame holds it, but the line must carry any byte
    port.Write(frame);
    ASSERT_TRUE(PumpUntil([&] { return reply.size() >= 12; }));
    EXPECT_EQ(reply, "S00MDNR100\r\n");
    std::vector<std::uint8_t> expected(frame.begin(), frame.end());
    expected.insert(expected.begin() + 5, 0xFF);  // doubled on the wire
    EXPECT_EQ(frameAtServer.get_future().get(), expected);

    ASSERT_TRUE(PumpUntil([&] { return !lost.empty() && !port.IsOpen(); }));
    EXPECT_EQ(lost, std::vector<std::string>{LostLineText()});
    EXPECT_THROW(port.Write(frame), PortError);
}

}  // namespace
}  // namespace trevok::testing
