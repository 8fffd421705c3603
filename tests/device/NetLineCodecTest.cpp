// The device server's byte stream: raw bytes, telnet with the COM port option, the busy notice.
#include "device/NetLineCodec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace trevok;

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240,
                       NOP = 241, COM = 44;

Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
Bytes Answer(std::uint8_t code, const Bytes& value) {
    return Bytes{IAC, SB, COM, code} + value + Bytes{IAC, SE};
}
// The five settings answered as asked: 115200 baud, 8 data bits, no parity, 1 stop bit, no
// flow control.
Bytes AnswersAsAsked() {
    return Answer(101, {0, 1, 0xC2, 0}) + Answer(102, {8}) + Answer(103, {1}) + Answer(104, {1}) +
           Answer(105, {1});
}
// What a server sends first: its own offers, then that it takes the COM port option.
Bytes ServerHello() {
    return {IAC, WILL, 3,  IAC, DO,  3,    IAC, WILL, 1,  IAC, DONT,
            1,   IAC,  DO, 0,   IAC, WILL, 0,   IAC,  DO, COM};
}

struct Fed {
    Bytes data, reply;
};

// Feeds in one piece, or byte by byte: a command split across reads must come out the same.
Fed Feed(TNetLineCodec& c, const Bytes& in, bool byteByByte = false) {
    Fed f;
    if (byteByByte)
        for (const std::uint8_t b : in) c.Receive(&b, 1, f.data, f.reply);
    else
        c.Receive(in.data(), in.size(), f.data, f.reply);
    return f;
}

TNetLineCodec ReadyTelnet() {
    TNetLineCodec c(TNetScheme::Rfc2217);
    (void)c.Start();
    (void)Feed(c, ServerHello() + AnswersAsAsked());
    return c;
}

TEST(NetLineCodec, RawPassesTheLineAsItIsAndSendsNothingOfItsOwn) {
    TNetLineCodec c(TNetScheme::RawTcp);
    EXPECT_TRUE(c.Start().empty());
    EXPECT_TRUE(c.Ready());
    const Bytes frame = B("S00OPMR002\r\n") + Bytes{0xFF, 0, IAC, WILL, 1};
    const Fed f = Feed(c, frame);
    EXPECT_EQ(f.data, frame);
    EXPECT_TRUE(f.reply.empty());
    Bytes out;
    c.Send(frame.data(), frame.size(), out);
    EXPECT_EQ(out, frame);
}

TEST(NetLineCodec, TelnetTakesTheComPortOptionRefusesEveryOtherAndAsksFor115200_8N1) {
    TNetLineCodec c(TNetScheme::Rfc2217);
    EXPECT_EQ(c.Start(), (Bytes{IAC, WILL, COM}));
    EXPECT_FALSE(c.Ready());
    const Fed f = Feed(c, ServerHello());
    // WILL/DO of options 3, 1 and 0 refused once each, DONT 1 needs no answer; then the five
    // settings the COM port option carries (115200 = 0x0001C200).
    const Bytes expected =
        Bytes{IAC, DONT, 3, IAC, WONT, 3, IAC, DONT, 1, IAC, WONT, 0, IAC, DONT, 0} +
        Answer(1, {0, 1, 0xC2, 0}) + Answer(2, {8}) + Answer(3, {1}) + Answer(4, {1}) +
        Answer(5, {1});
    EXPECT_EQ(f.reply, expected);
    EXPECT_TRUE(f.data.empty());
    EXPECT_FALSE(c.Ready());

    // Answers other than the settings' (a line state mask, a signature) decide nothing.
    (void)Feed(c, Answer(107, {0}) + Answer(100, B("box server")));
    EXPECT_FALSE(c.Ready());
    const Fed answers = Feed(c, AnswersAsAsked(), true);
    EXPECT_TRUE(c.Ready());
    EXPECT_EQ(c.Failure(), "");
    EXPECT_TRUE(answers.reply.empty());

    // An offer repeated is not answered again; once withdrawn and made anew it is.
    EXPECT_TRUE(Feed(c, {IAC, WILL, 3}).reply.empty());
    EXPECT_TRUE(Feed(c, {IAC, WONT, 3}).reply.empty());
    EXPECT_EQ(Feed(c, {IAC, WILL, 3}).reply, (Bytes{IAC, DONT, 3}));
}

TEST(NetLineCodec, ASettingAnsweredOtherwiseOrTheOptionRefusedKeepsTheLineUnused) {
    const struct {
        Bytes answer;
        std::string failure;
    } cases[] = {
        {Answer(101, {0, 0, 0x25, 0x80}), "set the line to 9600 baud, not 115200"},
        {Answer(102, {7}), "set 7 data bits, not 8"},
        {Answer(103, {3}), "set parity even, not none"},
        {Answer(104, {2}), "set 2 stop bits, not 1"},
        {Answer(105, {3}), "set flow control hardware, not none"},
        {Bytes{IAC, DONT, COM}, "refuses the COM port option"},
    };
    for (const auto& k : cases) {
        TNetLineCodec c(TNetScheme::Rfc2217);
        (void)c.Start();
        (void)Feed(c, ServerHello() + k.answer + AnswersAsAsked());
        EXPECT_FALSE(c.Ready()) << k.failure;
        EXPECT_NE(c.Failure().find(k.failure), std::string::npos) << c.Failure();
    }
}

TEST(NetLineCodec, TelnetCommandsAnywhereInTheStreamAreTakenOutAndIacIsDoubledBothWays) {
    const Bytes reply = B("S00OPMR002\r\n");
    // A reply cut by a no-op, a line state notice and an option offer; a data byte 255 doubled;
    // a lone CR sent as CR NUL.
    const Bytes stream = B("S00OP") + Bytes{IAC, NOP} + B("MR") + Answer(106, {0x60}) + B("0") +
                         Bytes{IAC, WILL, 5} + B("02\r\n") + Bytes{IAC, IAC} + B("\r") + Bytes{0} +
                         B("x");
    for (const bool byteByByte : {false, true}) {
        TNetLineCodec c = ReadyTelnet();
        const Fed f = Feed(c, stream, byteByByte);
        EXPECT_EQ(f.data, reply + Bytes{0xFF} + B("\rx")) << byteByByte;
        EXPECT_EQ(f.reply, (Bytes{IAC, DONT, 5}));
    }

    TNetLineCodec c = ReadyTelnet();
    const Bytes frame = B("S00\xFFMB+001\r\n");
    Bytes out;
    c.Send(frame.data(), frame.size(), out);
    EXPECT_EQ(out, B("S00\xFF\xFFMB+001\r\n"));
}

TEST(NetLineCodec, TheBusyNoticeIsNeverTakenForTheBoxsBytes) {
    for (const TNetScheme scheme : {TNetScheme::RawTcp, TNetScheme::Rfc2217}) {
        // Turned away: the notice, wherever the reads cut it, is no data.
        TNetLineCodec busy(scheme);
        (void)busy.Start();
        const Bytes hello = scheme == TNetScheme::Rfc2217 ? ServerHello() : Bytes{};
        const Fed f = Feed(busy, hello + B("Port already in use\r\n"), true);
        EXPECT_TRUE(busy.Busy());
        EXPECT_TRUE(f.data.empty());

        // A box's reply that starts like it is handed on whole once it differs.
        TNetLineCodec fine(scheme);
        (void)fine.Start();
        (void)Feed(fine, hello + (scheme == TNetScheme::Rfc2217 ? AnswersAsAsked() : Bytes{}));
        Fed g = Feed(fine, B("Port"));
        EXPECT_TRUE(g.data.empty());
        g = Feed(fine, B(" 1\r\n"));
        EXPECT_EQ(g.data, B("Port 1\r\n"));
        EXPECT_FALSE(fine.Busy());
        // Once the line has spoken, the same words are the box's.
        g = Feed(fine, B("Port already in use"));
        EXPECT_EQ(g.data, B("Port already in use"));
        EXPECT_FALSE(fine.Busy());
    }
}

TEST(NetLineCodec, TextsNameTheServer) {
    EXPECT_EQ(CannotReachText("127.0.0.1:9", "Connection refused"),
              "cannot reach 127.0.0.1:9: Connection refused");
    EXPECT_EQ(BusyText("[::1]:4001"), "[::1]:4001 is busy: another client holds its serial port");
}

}  // namespace
