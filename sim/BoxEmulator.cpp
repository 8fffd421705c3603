/*
 * Plays the box's side of its frame protocol: twelve bytes come in, are checked for length, prefix
 * and ending, and go to a handler picked by the command letters. The handlers work on one current
 * memory and five profiles and return a reason, empty on success. The reply starts as a copy of
 * the frame, so a write is answered with its own echo while a read overwrites the value field. A
 * non-empty reason puts the frame on the rejected list and sends back an echo forced into frame
 * shape.
 */
#include "BoxEmulator.h"

#include <algorithm>
#include <cstring>

namespace trevok::sim {

namespace {

constexpr char kCornerLetters[] = "XYUV";

bool IsDigit(std::uint8_t b) { return b >= '0' && b <= '9'; }

bool Digits(const TCommandFrame& f, int from, int to) {
    for (int i = from; i <= to; ++i)
        if (!IsDigit(f[static_cast<std::size_t>(i)])) return false;
    return true;
}

// Needs a range that Digits has accepted; callers pass at most four positions, so the result stays
// within 9999.
std::int32_t Number(const TCommandFrame& f, int from, int to) {
    std::int32_t v = 0;
    for (int i = from; i <= to; ++i) v = v * 10 + (f[static_cast<std::size_t>(i)] - '0');
    return v;
}

bool In(std::uint8_t b, char lo, char hi) {
    return b >= static_cast<std::uint8_t>(lo) && b <= static_cast<std::uint8_t>(hi);
}

bool Is(const TCommandFrame& f, int pos, std::string_view s) {
    return std::equal(s.begin(), s.end(), f.begin() + pos,
                      [](char c, std::uint8_t b) { return static_cast<std::uint8_t>(c) == b; });
}

TBoxMemory StartMemory() {
    TBoxMemory m;
    for (auto& index : m.Indices) {
        // Everything not set below stays 0, so each output starts with X = 0 and U = 1920; the U
        // slots are 2, 6, 10 and 14.
        index.fill(0);
        for (int output = 0; output < 4; ++output)
            index[static_cast<std::size_t>(CornerSlot(output, 'U'))] = 1920;
        index[kWarpRatioH] = 100;
        index[kWarpRatioV] = 100;
        index[kWarpPositionH] = 50;
        index[kWarpPositionV] = 50;
    }
    return m;
}

}  // namespace

// The letter must be one of X, Y, U, V, since its place in that string is the offset: output 2
// with V gives 2 * 4 + 3 = 11.
int CornerSlot(int output, char cornerLetter) {
    const char* p = std::strchr(kCornerLetters, cornerLetter);
    return output * 4 + static_cast<int>(p - kCornerLetters);
}

BoxEmulator::BoxEmulator(std::int32_t outputMode, std::int32_t model)
    : memory_(StartMemory()), outputMode_(outputMode), model_(model) {
    // Loading a slot that was not saved before therefore brings back the start values.
    profiles_.fill(memory_);
}

void BoxEmulator::SetValue(int index, int slot, std::int32_t value) {
    // Slots 0 to 15 are corners with four digits, the rest carry three. Out-of-range values are
    // clamped, but an index or slot out of range throws from at().
    const std::int32_t top = slot < 16 ? 9999 : 999;
    memory_.Indices.at(index).at(slot) = std::clamp(value, 0, top);
}

void BoxEmulator::SetLoop(std::int32_t range, std::int32_t time) {
    memory_.LoopRange = std::clamp(range, 0, 999);
    memory_.LoopTime = std::clamp(time, 0, 999);
}

TCommandFrame BoxEmulator::Answer(const TCommandFrame& frame) {
    return Answer(std::string_view(reinterpret_cast<const char*>(frame.data()), frame.size()));
}

TCommandFrame BoxEmulator::Answer(std::string_view bytes) {
    ++answered_;
    TCommandFrame f;
    // Padding with '0' lets a short input be checked and echoed as a full frame. Bytes past the
    // twelfth are dropped here, yet the rejected list keeps the input whole.
    f.fill('0');
    std::copy_n(bytes.begin(), std::min(bytes.size(), kFrameSize), f.begin());

    std::string reason;
    TCommandFrame reply = f;
    if (bytes.size() != kFrameSize)
        reason = "length " + std::to_string(bytes.size()) + " instead of 12";
    else if (!Is(f, 0, "S00"))
        reason = "does not begin with S00";
    else if (f[10] != '\r' || f[11] != '\n')
        reason = "does not end in CR LF";
    else
        reason = Execute(f, reply);

    if (reason.empty()) return reply;
    rejected_.push_back({std::string(bytes), reason});
    // Echo what can be echoed, in the shape of a frame.
    TCommandFrame echo = f;
    echo[0] = 'S';
    echo[1] = '0';
    echo[2] = '0';
    echo[10] = '\r';
    echo[11] = '\n';
    return echo;
}

std::string BoxEmulator::Execute(const TCommandFrame& f, TCommandFrame& reply) {
    const std::uint8_t c3 = f[3], c4 = f[4], c5 = f[5];
    // strchr also finds the terminating zero, so a zero byte is ruled out first. V begins both
    // corner and warp commands; the next letter separates them, A to J here and R or P below.
    if (c3 && std::strchr(kCornerLetters, c3) && In(c4, 'A', 'J')) return Corner(f, reply);
    if ((c3 == 'H' || c3 == 'V') && (c4 == 'R' || c4 == 'P')) return Warp(f, reply);
    if (Is(f, 3, "ML") && (c5 == 'R' || c5 == 'T')) return Loop(f, reply);
    if (Is(f, 3, "MMB+")) {
        if (!Digits(f, 7, 9)) return "non-digit in hold value";
        hold_ = Number(f, 7, 9) != 0;
        return {};
    }
    if (Is(f, 3, "PF") && (c5 == 'L' || c5 == 'X')) return ProfileCommand(f);
    if (Is(f, 3, "MDNR") || Is(f, 3, "OPMR")) {
        if (!Digits(f, 7, 9)) return "non-digit in query";
        PutThreeDigits(reply, std::clamp(c3 == 'M' ? model_ : outputMode_, 0, 999));
        return {};
    }
    return "unknown command";
}

// Corner letter, index A..J, output A..D, then "R" + three digits or four digits.
std::string BoxEmulator::Corner(const TCommandFrame& f, TCommandFrame& reply) {
    if (!In(f[5], 'A', 'D')) return "unknown output letter";
    // For example S00XBC0123 writes index 1, slot 2 * 4 + 0 = 8, value 123.
    const int slot = CornerSlot(f[5] - 'A', static_cast<char>(f[3]));
    const int index = f[4] - 'A';
    liveIndex_ = index;
    // A write has its first digit at this position, so an R can only mean a read.
    if (f[6] == 'R') {
        if (!Digits(f, 7, 9)) return "non-digit in corner read";
        PutFourDigits(reply, Value(index, slot));
        return {};
    }
    if (!Digits(f, 6, 9)) return "non-digit in corner value";
    SetValue(index, slot, Number(f, 6, 9));
    return {};
}

// Axis H/V, kind R/P, index A..J, "R" or "+", three digits.
std::string BoxEmulator::Warp(const TCommandFrame& f, TCommandFrame& reply) {
    if (!In(f[5], 'A', 'J')) return "unknown index letter";
    if (!Digits(f, 7, 9)) return "non-digit in warp value";
    const int index = f[5] - 'A';
    // Relies on each V slot directly following its H slot: letters V and P give 18 + 1 = 19.
    const int slot = (f[4] == 'R' ? kWarpRatioH : kWarpPositionH) + (f[3] == 'V' ? 1 : 0);
    if (f[6] == 'R') {
        PutThreeDigits(reply, Value(index, slot));
        return {};
    }
    if (f[6] != '+') return "unknown warp direction";
    SetValue(index, slot, Number(f, 7, 9));
    return {};
}

std::string BoxEmulator::Loop(const TCommandFrame& f, TCommandFrame& reply) {
    if (!Digits(f, 7, 9)) return "non-digit in loop value";
    // Held by reference so that the write below lands in memory_. Three checked digits already fit
    // 0 to 999, hence no clamp.
    std::int32_t& item = f[5] == 'R' ? memory_.LoopRange : memory_.LoopTime;
    if (f[6] == 'R') {
        PutThreeDigits(reply, item);
        return {};
    }
    if (f[6] != '+') return "unknown loop direction";
    item = Number(f, 7, 9);
    return {};
}

std::string BoxEmulator::ProfileCommand(const TCommandFrame& f) {
    if (!Is(f, 6, "+00") || !In(f[9], '0', '4')) return "unknown profile slot";
    // The accepted digits 0 to 4 match the five profiles. Whole memories are copied, so later
    // writes leave a saved profile alone until the next X command.
    TBoxMemory& profile = profiles_[static_cast<std::size_t>(f[9] - '0')];
    if (f[5] == 'L')
        memory_ = profile;
    else
        profile = memory_;
    return {};
}

}  // namespace trevok::sim
