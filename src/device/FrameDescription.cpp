/*
 * Puts command frames and the box's replies into words and checks whether a reply belongs to a
 * command. KindOf classifies a command by its fixed letters and digit positions, and the
 * describing and matching functions branch on that result. A reply is always interpreted through
 * the command it is paired with, because the command decides where the number starts. Nothing here
 * keeps state or changes a frame.
 */
#include "device/FrameDescription.h"

#include <algorithm>
#include <cstdio>

namespace trevok {

namespace {

bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

// The decimal value of positions [from, 10) if they are all digits.
bool Digits(const TCommandFrame& f, int from, int& value) {
    // On failure value keeps the digits read so far, so it counts only when the result is true.
    // With at most four positions in use it cannot exceed 9999.
    value = 0;
    for (int i = from; i < 10; ++i) {
        if (!IsDigit(f[static_cast<std::size_t>(i)])) return false;
        value = value * 10 + (f[static_cast<std::size_t>(i)] - '0');
    }
    return true;
}

// Indexes are shown from 1: 'A' is index 1 and 'J' is index 10, while the radio button tags run
// from 0 to 9.
std::string Index(std::uint8_t letter) {
    if (letter >= 'A' && letter <= 'J') return "index " + std::to_string(letter - 'A' + 1);
    return std::string("index '") + static_cast<char>(letter) + "'";
}

std::string Output(std::uint8_t letter) {
    if (letter >= 'A' && letter <= 'D') return "TV" + std::to_string(letter - 'A' + 1);
    return std::string("output '") + static_cast<char>(letter) + "'";
}

// The null result doubles as the test in KindOf for a letter that names no corner; Warp is used
// the same way.
const char* Corner(std::uint8_t letter) {
    switch (letter) {
        case 'X': return "top-left X";
        case 'Y': return "top-left Y";
        case 'U': return "top-right X";
        case 'V': return "top-right Y";
        default: return nullptr;
    }
}

const char* Warp(std::uint8_t axis, std::uint8_t kind) {
    if (kind == 'R') return axis == 'H' ? "warp ratio H" : axis == 'V' ? "warp ratio V" : nullptr;
    if (kind == 'P')
        return axis == 'H' ? "warp position H" : axis == 'V' ? "warp position V" : nullptr;
    return nullptr;
}

// Compares up to the terminator of text without a bounds check, so pos plus its length must stay
// within the twelve bytes.
bool Is(const TCommandFrame& f, int pos, const char* text) {
    for (int i = 0; text[i]; ++i)
        if (f[static_cast<std::size_t>(pos + i)] != static_cast<std::uint8_t>(text[i]))
            return false;
    return true;
}

enum class Kind {
    Unknown,
    Hold,
    CornerRead,
    CornerWrite,
    WarpRead,
    WarpWrite,
    LoopRead,
    LoopWrite,
    Profile,
    ModelQuery,
    OutputModeQuery
};

// Digits after a read mark are not checked, because a warp read keeps those of an earlier write.
// Written values must be all digits, or the frame is Unknown.
Kind KindOf(const TCommandFrame& f) {
    if (!Is(f, 0, "S00") || f[10] != '\r' || f[11] != '\n') return Kind::Unknown;
    int v = 0;
    if (Is(f, 3, "MMB+") && Digits(f, 7, v)) return Kind::Hold;
    if (Is(f, 3, "MDNR")) return Kind::ModelQuery;
    if (Is(f, 3, "OPMR")) return Kind::OutputModeQuery;
    if (Is(f, 3, "ML") && (f[5] == 'R' || f[5] == 'T'))
        return f[6] == 'R'                      ? Kind::LoopRead
               : f[6] == '+' && Digits(f, 7, v) ? Kind::LoopWrite
                                                : Kind::Unknown;
    if (Is(f, 3, "PF") && (f[5] == 'L' || f[5] == 'X') && Is(f, 6, "+00") && IsDigit(f[9]))
        return Kind::Profile;
    // 'V' is both a corner letter and a warp axis; position 4 tells them apart. S00VBA0123 has an
    // index letter there and is a corner write, while the 'R' in S00VRA+005 lies beyond 'J', so
    // that frame falls through to the warp test.
    if (Corner(f[3]) && f[4] >= 'A' && f[4] <= 'J' && f[5] >= 'A' && f[5] <= 'D') {
        if (f[6] == 'R') return Kind::CornerRead;
        if (Digits(f, 6, v)) return Kind::CornerWrite;
    }
    if (Warp(f[3], f[4]) && f[5] >= 'A' && f[5] <= 'J') {
        if (f[6] == 'R') return Kind::WarpRead;
        if (f[6] == '+' && Digits(f, 7, v)) return Kind::WarpWrite;
    }
    return Kind::Unknown;
}

// Ignores the result of Digits, so it may be used only on positions that KindOf has already found
// to be digits.
std::string ValueOf(const TCommandFrame& f, int from) {
    int v = 0;
    Digits(f, from, v);
    return std::to_string(v);
}

}  // namespace

// Corner and Warp cannot return null in these cases, as KindOf has tested the same letters. For
// example, S00XAB0123 becomes "write TV2 top-left X = 123 in index 1".
std::string DescribeCommand(const TCommandFrame& f) {
    switch (KindOf(f)) {
        case Kind::Hold:
            if (f[9] == '1' && Is(f, 7, "00")) return "hold on";
            if (Is(f, 7, "000")) return "hold off";
            return "hold " + ValueOf(f, 7);
        case Kind::ModelQuery: return "query model number";
        case Kind::OutputModeQuery: return "query output resolution";
        case Kind::LoopRead: return f[5] == 'R' ? "read loop range" : "read loop time";
        case Kind::LoopWrite:
            return std::string("write ") + (f[5] == 'R' ? "loop range" : "loop time") + " = " +
                   ValueOf(f, 7);
        case Kind::Profile:
            // Profiles are shown from 1, so the digit '0' is profile 1.
            return std::string(f[5] == 'L' ? "load" : "save") + " profile " +
                   std::to_string(f[9] - '0' + 1);
        case Kind::CornerRead:
            return "read " + Output(f[5]) + " " + Corner(f[3]) + " in " + Index(f[4]);
        case Kind::CornerWrite:
            return "write " + Output(f[5]) + " " + Corner(f[3]) + " = " + ValueOf(f, 6) + " in " +
                   Index(f[4]);
        case Kind::WarpRead: return std::string("read ") + Warp(f[3], f[4]) + " in " + Index(f[5]);
        case Kind::WarpWrite:
            return std::string("write ") + Warp(f[3], f[4]) + " = " + ValueOf(f, 7) + " in " +
                   Index(f[5]);
        case Kind::Unknown: break;
    }
    return "unknown command";
}

// Does not check that the reply fits the command; ReplyNames does that. For the command S00MLTR000
// and the reply S00MLT+012 the text is "answer: loop time is 12".
std::string DescribeReply(const TCommandFrame& reply, const TCommandFrame& command) {
    const Kind k = KindOf(command);
    const bool fourDigits = k == Kind::CornerRead;
    const int from = fourDigits ? 6 : 7;
    int v = 0;
    const bool isNumber = Digits(reply, from, v);
    const std::string value = isNumber ? std::to_string(v) : "not a number";
    switch (k) {
        case Kind::CornerRead:
        case Kind::WarpRead:
        case Kind::LoopRead: {
            std::string what = DescribeCommand(command).substr(5);  // drop "read "
            return "answer: " + what + " is " + value;
        }
        case Kind::ModelQuery: return "answer: model number " + value;
        case Kind::OutputModeQuery: return "answer: output resolution " + value;
        case Kind::Unknown: return "answer";
        default: return "answer to " + DescribeCommand(command);
    }
}

// Stricter than DescribeReply: the line end, the command letters and the digits must all fit.
bool ReplyNames(const TCommandFrame& reply, const TCommandFrame& command) {
    if (reply[10] != '\r' || reply[11] != '\n') return false;
    const auto same = [&](int n) {
        return std::equal(reply.begin(), reply.begin() + n, command.begin());
    };
    int v = 0;
    switch (KindOf(command)) {
        // Position 6 is left out of the comparison because the command has 'R' where the reply has
        // its first digit. S00XABR000 is matched by S00XAB0123, but not by its own echo, since 'R'
        // is no digit.
        case Kind::CornerRead: return same(6) && Digits(reply, 6, v);
        case Kind::WarpRead:
        case Kind::LoopRead:
            // The value may come after a '+' as in a write.
            return same(6) && (reply[6] == 'R' || reply[6] == '+') && Digits(reply, 7, v);
        case Kind::ModelQuery:
        // Here the 'R' at position 6 must come back too, so S00MDNR105 answers S00MDNR001.
        case Kind::OutputModeQuery: return same(7) && Digits(reply, 7, v);
        default: return reply == command;  // writes, and what the box rejects, come back as sent
    }
}

std::string EscapeBytes(const std::uint8_t* data, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t c = data[i];
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            // The backslash is left out of the printable range and comes out as \x5C, so a literal
            // one in the data cannot be mistaken for the start of an escape.
            out += "\\n";
        } else if (c >= 0x20 && c < 0x7f && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
    }
    return out;
}

}  // namespace trevok
