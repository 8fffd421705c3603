/*
 * Drives the emulated box over a real pseudo-terminal: the server holds one end, and a small raw
 * client opens the slave path. The tests start a server, send command frames and compare the bytes
 * that come back, with and without injected faults. Timing carries much of the proof, because the
 * client tells a split or late reply from a whole one only by how long the line stays quiet. Frame
 * numbers in the faults count from 1 and run on when the faults are changed, so the order of sends
 * decides which frame is hit.
 */
#include "sim/PtyBoxServer.h"
#include "support/Must.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

namespace trevok::sim {
namespace {

using namespace std::chrono_literals;

// A raw client on the slave side, as a serial port user would open it.
class Client {
public:
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process,
    // where a hang-up could signal the whole run.
    explicit Client(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY)) {
        if (fd_ >= 0) {
            termios t{};
            tcgetattr(fd_, &t);
            // Raw mode turns off echo, line buffering and CR/LF translation. Without it the
            // frames' "\r\n" would be changed on the way and replies could be echoed back to the
            // server as input.
            cfmakeraw(&t);
            tcsetattr(fd_, TCSANOW, &t);
        }
    }
    ~Client() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    void Send(const std::string& s) {
        // A failed ASSERT leaves only Send, not the test that called it, so a later Receive still
        // runs.
        ASSERT_EQ(::write(fd_, s.data(), s.size()), static_cast<ssize_t>(s.size()));
    }
    // Collects what arrives until `quiet` passes without a byte (or `limit` in total).
    std::string Receive(std::chrono::milliseconds quiet = 150ms,
                        std::chrono::milliseconds limit = 3000ms) {
        std::string got;
        const auto end = std::chrono::steady_clock::now() + limit;
        // The total limit is checked between waits only, so a call can last up to one `quiet`
        // longer than `limit`. The quiet time starts afresh after each read.
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(quiet.count())) <= 0) break;
            // Looked at before reading: bytes that are still unread when the hang-up is reported
            // are not collected.
            if (p.revents & POLLHUP) {
                hungUp = true;
                break;
            }
            char buf[1024];
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            // End of file and a read error both count as a hang-up, since a terminal whose other
            // end is closed may report either.
            if (n <= 0) {
                hungUp = true;
                break;
            }
            got.append(buf, static_cast<std::size_t>(n));
        }
        return got;
    }
    // When the next byte arrives (without reading it); nothing within `limit`.
    std::optional<std::chrono::steady_clock::time_point> NextByteAt(
        std::chrono::milliseconds limit = 3000ms) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(limit.count())) <= 0) return std::nullopt;
        // The time is taken when poll wakes, so it includes the scheduler's delay. The byte stays
        // queued for the next Receive.
        return std::chrono::steady_clock::now();
    }
    // Stays true once set; Receive never clears it.
    bool hungUp = false;

private:
    int fd_;
};

TEST(PtyBoxServer, ServesTheBoxAndRecordsEveryFrameInOrder) {
    PtyBoxServer server(BoxEmulator(1, 105));
    Must(server.Start());
    Client c(server.SlavePath());
    ASSERT_TRUE(c.ok());
    c.Send("S00OPMR000\r\n");
    EXPECT_EQ(c.Receive(), "S00OPMR001\r\n");
    // Two frames in one write are still two frames, two replies.
    c.Send("S00XAC0640\r\nS00XACR000\r\n");
    EXPECT_EQ(c.Receive(), "S00XAC0640\r\nS00XAC0640\r\n");
    // Two digits short of a full frame. The reply does not matter here, but the wait in Receive
    // gives the server time to record the frame before the record is read.
    c.Send("S00XAC06\r\n");
    c.Receive();

    const auto record = server.Record();
    // The two frames sent in one write have entries of their own, at 1 and 2, and the refused one
    // is the fourth.
    ASSERT_EQ(record.size(), 4u);
    EXPECT_EQ(record[0].Bytes, "S00OPMR000\r\n");
    EXPECT_EQ(record[2].Bytes, "S00XACR000\r\n");
    EXPECT_TRUE(record[2].Accepted);
    EXPECT_FALSE(record[3].Accepted);
    EXPECT_FALSE(record[3].Reason.empty());
    EXPECT_LE(record[0].Arrival, record[1].Arrival);
    // The box itself holds the 0640 that the second frame wrote, so the earlier reply was no mere
    // echo.
    EXPECT_EQ(server.WithBox([](BoxEmulator& b) { return b.Value(0, CornerSlot(2, 'X')); }), 640);
}

TEST(PtyBoxServer, InjectsReplyFaults) {
    const std::string frame = "S00MDNR001\r\n", reply = "S00MDNR100\r\n";
    struct Row {
        const char* name;
        TFaults faults;
        std::string expected;
    };
    // The plain reply is 12 bytes long. Cutting it to 11 therefore loses just the final LF, and
    // 588 extra bytes make 600 in all.
    const Row rows[] = {
        {"double", {.DoubleReply = true}, reply + reply},
        {"extra", {.ExtraBytes = 588}, reply + std::string(588, '0')},
        {"truncate", {.TruncateTo = 11}, reply.substr(0, 11)},
        {"split", {.SplitGapMs = 50}, reply},
        {"delay", {.DelayMs = 100}, reply},
    };
    for (const auto& row : rows) {
        // A new server for each row starts the frame count and the box's state afresh.
        PtyBoxServer server(BoxEmulator(), row.faults);
        Must(server.Start());
        Client c(server.SlavePath());
        c.Send(frame);
        // 300 ms of quiet outlasts both the 50 ms gap and the 100 ms delay, so those two rows
        // still yield the whole reply in one call.
        EXPECT_EQ(c.Receive(300ms), row.expected) << row.name;
    }
    PtyBoxServer garbage(BoxEmulator(), {.GarbageBytes = 20});
    Must(garbage.Start());
    Client c(garbage.SlavePath());
    c.Send(frame);
    const std::string noise = c.Receive();
    // The noise stands in place of the reply: exactly 20 bytes, with no start of a valid answer
    // among them.
    EXPECT_EQ(noise.size(), 20u);
    EXPECT_EQ(noise.find("S00MDN"), std::string::npos);
}

TEST(PtyBoxServer, SplitReplyArrivesInTwoPartsAndDelayHoldsTheReplyBack) {
    PtyBoxServer server(BoxEmulator(), {.SplitGapMs = 200});
    Must(server.Start());
    Client c(server.SlavePath());
    c.Send("S00MDNR001\r\n");
    // The quiet time of 100 ms ends inside the 200 ms gap, so this call gets the first 6 of 12
    // bytes and the next call gets the rest.
    EXPECT_EQ(c.Receive(100ms), "S00MDN");
    EXPECT_EQ(c.Receive(300ms), "R100\r\n");

    server.SetFaults({.DelayMs = 300});
    c.Send("S00MDNR001\r\n");
    // Gives up after 150 ms of the 300 ms delay. About 150 ms remain, well within the 400 ms the
    // next call waits.
    EXPECT_EQ(c.Receive(150ms), "");
    EXPECT_EQ(c.Receive(400ms), "S00MDNR100\r\n");
}

TEST(PtyBoxServer, FaultsCanHitOneFrameOnlyOrSilenceTheBox) {
    PtyBoxServer server(BoxEmulator(), {.OnlyFrame = 2, .TruncateTo = 5});
    Must(server.Start());
    Client c(server.SlavePath());
    const std::string q = "S00OPMR000\r\n";
    c.Send(q);
    EXPECT_EQ(c.Receive(), "S00OPMR002\r\n");
    c.Send(q);
    EXPECT_EQ(c.Receive(), "S00OP");
    c.Send(q);
    EXPECT_EQ(c.Receive(), "S00OPMR002\r\n");

    // Three frames have been counted already and new faults do not reset the count: the next one
    // is the fourth and is answered, the fifth is not.
    server.SetFaults({.SilentAfter = 4});
    c.Send(q);
    EXPECT_EQ(c.Receive(), "S00OPMR002\r\n");
    c.Send(q);
    EXPECT_EQ(c.Receive(300ms), "");
    EXPECT_TRUE(server.WaitForFrames(5, 1s));  // recorded although unanswered
}

TEST(PtyBoxServer, PhaseSendsOneReplyAtAPointOfTheSecond) {
    PtyBoxServer server(BoxEmulator(),
                        {.OnlyFrame = 1, .TruncateTo = 5, .PhaseFrame = 2, .PhaseMs = 600});
    Must(server.Start());
    Client c(server.SlavePath());
    const std::string q = "S00OPMR000\r\n";
    c.Send(q);
    EXPECT_EQ(c.Receive(), "S00OP");  // the other faults keep to their frame
    c.Send(q);
    // Must come before Receive, which would take the bytes and lose their arrival time.
    const auto at = c.NextByteAt();
    ASSERT_TRUE(at);
    // The position within a second of the steady clock, in milliseconds. It has nothing to do with
    // the second of the time of day.
    const auto into =
        std::chrono::duration_cast<std::chrono::milliseconds>(at->time_since_epoch()) % 1000;
    EXPECT_GE(into.count(), 600);
    EXPECT_LT(into.count(), 750);  // late only by wake-ups, which a loaded machine stretches
    EXPECT_EQ(c.Receive(), "S00OPMR002\r\n");
}

TEST(PtyBoxServer, HangUpReachesTheClient) {
    PtyBoxServer server(BoxEmulator(), {.HangUpAfter = 2});
    Must(server.Start());
    Client c(server.SlavePath());
    c.Send("S00OPMR000\r\n");
    EXPECT_EQ(c.Receive(), "S00OPMR002\r\n");
    c.Send("S00OPMR000\r\n");
    EXPECT_EQ(c.Receive(), "");
    EXPECT_TRUE(c.hungUp);
    EXPECT_TRUE(server.IsHungUp());
    // The frame that set off the hang-up is counted although it got no reply.
    EXPECT_EQ(server.FrameCount(), 2u);

    PtyBoxServer other;
    Must(other.Start());
    Client d(other.SlavePath());
    other.HangUp();
    // Called only to notice the hang-up; no frame was sent, so no reply is expected.
    d.Receive();
    EXPECT_TRUE(d.hungUp);
}

TEST(PtyBoxServer, PublishesALinkAndRemovesItOnStop) {
    // Of this process: a run of the suite in another checkout must not answer on it.
    const std::string link =
        ::testing::TempDir() + "trevok-box-link-test-" + std::to_string(getpid());
    std::remove(link.c_str());
    {
        PtyBoxServer server;
        Must(server.Start(link));
        char target[256] = {};
        // readlink writes no terminating zero. The zeroed buffer, filled to one byte less than its
        // size, supplies it.
        ASSERT_GT(readlink(link.c_str(), target, sizeof target - 1), 0);
        EXPECT_EQ(std::string(target), server.SlavePath());
        Client c(link);
        c.Send("S00MDNR001\r\n");
        EXPECT_EQ(c.Receive(), "S00MDNR100\r\n");
    }
    struct stat st {};
    // lstat looks at the link itself. stat would also fail on a link left behind that points to a
    // closed terminal, and so would hide it.
    EXPECT_NE(lstat(link.c_str(), &st), 0);

    // A regular file in the way is not ours to delete.
    FILE* f = std::fopen(link.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    PtyBoxServer server;
    const TStatus refused = server.Start(link);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.Error().kind, TErrorKind::Create);
    EXPECT_EQ(refused.Error().text, link + " exists and is not a symbolic link; left alone");
    EXPECT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    std::remove(link.c_str());
}

TEST(PtyBoxServer, StopsPromptlyWhileAReplyIsHeldBackOrNobodyReads) {
    PtyBoxServer server(BoxEmulator(), {.DelayMs = 60000});
    Must(server.Start());
    Client c(server.SlavePath());
    c.Send("S00MDNR001\r\n");
    // Waits until the frame is recorded, so that Stop meets a reply being held back and not an
    // idle server.
    ASSERT_TRUE(server.WaitForFrames(1, 2s));
    const auto t0 = std::chrono::steady_clock::now();
    server.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 2s);

    // A client that never reads: replies pile up until the line is full.
    PtyBoxServer flood(BoxEmulator(), {.ExtraBytes = 100000});
    Must(flood.Start());
    Client d(flood.SlavePath());
    d.Send("S00MDNR001\r\n");
    ASSERT_TRUE(flood.WaitForFrames(1, 2s));
    const auto t1 = std::chrono::steady_clock::now();
    // The client is still open and has read nothing, so Stop has to end a write that cannot
    // finish.
    flood.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - t1, 2s);
}

}  // namespace
}  // namespace trevok::sim
