/*
 * Turns a device server's byte stream into the box's bytes, and the link's bytes into what the
 * server expects. Receive runs each telnet byte through a small state machine: plain bytes go to
 * Deliver, option requests to OnOption, finished subnegotiations to OnSubnegotiation. The telnet
 * handshake runs from Start's offer through the server's DO and the settings sent in reply to the
 * five matching answers that set ready_. Raw TCP skips all of that and uses only Deliver, which
 * watches for the busy notice. Parser state lives in the object, so a sequence may be split
 * between calls at any byte.
 */
#include "device/NetLineCodec.h"

namespace trevok {

namespace {

constexpr std::uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250,
                       kSe = 240;
constexpr std::uint8_t kComPortOption = 44;
constexpr std::uint8_t kCr = '\r';

// The COM port option's commands the tool sends; the server answers each with code + 100.
constexpr std::uint8_t kSetBaudRate = 1, kSetDataSize = 2, kSetParity = 3, kSetStopSize = 4,
                       kSetControl = 5;
constexpr std::uint8_t kServerOffset = 100;
constexpr std::uint32_t kBaud = 115200;
constexpr std::uint8_t kDataBits = 8, kParityNone = 1, kOneStopBit = 1, kNoFlowControl = 1;
// One bit per command code, so codes 1 to 5 give 2 + 4 + 8 + 16 + 32 = 62. Bit 0 stays unused.
constexpr unsigned kAllAnswered = (1u << kSetBaudRate) | (1u << kSetDataSize) | (1u << kSetParity) |
                                  (1u << kSetStopSize) | (1u << kSetControl);
// No setting needs more; a longer subnegotiation is read to its end and cut.
constexpr std::size_t kMaxSub = 64;

std::string ParityName(std::uint8_t v) {
    switch (v) {
        case 1: return "none";
        case 2: return "odd";
        case 3: return "even";
        case 4: return "mark";
        case 5: return "space";
        default: return "code " + std::to_string(v);
    }
}

std::string StopBitsName(std::uint8_t v) {
    switch (v) {
        case 1: return "1";
        case 2: return "2";
        case 3: return "1.5";
        default: return "code " + std::to_string(v);
    }
}

std::string FlowControlName(std::uint8_t v) {
    switch (v) {
        case 1: return "none";
        case 2: return "XON/XOFF";
        case 3: return "hardware";
        default: return "code " + std::to_string(v);
    }
}

// A value byte of 255 is doubled, since a single one would be read as the start of a command and
// could end the subnegotiation early.
void PutCommand(std::vector<std::uint8_t>& out, std::uint8_t command,
                const std::vector<std::uint8_t>& value) {
    out.insert(out.end(), {kIac, kSb, kComPortOption, command});
    for (const std::uint8_t b : value) {
        out.push_back(b);
        if (b == kIac) out.push_back(kIac);
    }
    out.insert(out.end(), {kIac, kSe});
}

}  // namespace

std::string CannotReachText(const std::string& hostPort, const std::string& reason) {
    return "cannot reach " + hostPort + ": " + reason;
}

std::string BusyText(const std::string& hostPort) {
    return hostPort + " is busy: another client holds its serial port";
}

std::string LineRefusedText(const std::string& hostPort, const std::string& why) {
    return hostPort + ": " + why + "; the line is not used";
}

// A raw connection has nothing to negotiate, so it is ready from the start; this also makes Fail
// do nothing for it.
TNetLineCodec::TNetLineCodec(TNetScheme scheme)
    : scheme_(scheme), ready_(scheme == TNetScheme::RawTcp) {}

// Only the offer goes out here. The settings wait for the server's DO, which reaches SendSettings
// through OnOption.
std::vector<std::uint8_t> TNetLineCodec::Start() {
    if (scheme_ == TNetScheme::RawTcp) return {};
    return {kIac, kWill, kComPortOption};
}

// Appends to out and keeps what is already there. It does not look at ready_, so waiting for the
// line to be set is up to the caller.
void TNetLineCodec::Send(const std::uint8_t* bytes, std::size_t count,
                         std::vector<std::uint8_t>& out) const {
    out.reserve(out.size() + count);
    for (std::size_t i = 0; i < count; ++i) {
        out.push_back(bytes[i]);
        if (scheme_ == TNetScheme::Rfc2217 && bytes[i] == kIac) out.push_back(kIac);
    }
}

// The first reason is kept, as later ones may only follow from it. Once the line is ready, a late
// refusal no longer changes anything.
void TNetLineCodec::Fail(const std::string& why) {
    if (failure_.empty() && !ready_) failure_ = why;
}

// The busy notice comes before anything of the box; while the line's first bytes may still be
// it, they wait.
void TNetLineCodec::Deliver(std::uint8_t byte, std::vector<std::uint8_t>& data) {
    // After the notice, whatever else the server sends is dropped, so nothing of it passes for a
    // reply of the box.
    if (busy_) return;
    if (!watchingNotice_) {
        data.push_back(byte);
        return;
    }
    heldBack_.push_back(static_cast<char>(byte));
    // This test must come before the prefix test below, because the whole notice is also a prefix
    // of itself and would be held forever.
    if (heldBack_ == kPortInUseNotice) {
        busy_ = true;
        heldBack_.clear();
        return;
    }
    // While the held bytes still match the notice's beginning, they wait. "Po" is held; if "x"
    // follows, all three bytes are released together and in order.
    if (kPortInUseNotice.substr(0, heldBack_.size()) == heldBack_) return;
    // Watching ends for good at the first mismatch, so the same words later in the stream are
    // plain data.
    watchingNotice_ = false;
    data.insert(data.end(), heldBack_.begin(), heldBack_.end());
    heldBack_.clear();
}

void TNetLineCodec::Receive(const std::uint8_t* bytes, std::size_t count,
                            std::vector<std::uint8_t>& data, std::vector<std::uint8_t>& reply) {
    if (scheme_ == TNetScheme::RawTcp) {
        for (std::size_t i = 0; i < count; ++i) Deliver(bytes[i], data);
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t b = bytes[i];
        switch (state_) {
            case TState::Data:
                if (b == kIac) {
                    state_ = TState::Iac;
                } else {
                    // Without the binary option a lone CR travels as CR NUL.
                    const bool crNul = lastWasCr_ && b == 0;
                    // Set again for the NUL as well, so only one NUL is dropped per CR: CR NUL NUL
                    // delivers CR and one NUL.
                    lastWasCr_ = b == kCr;
                    if (!crNul) Deliver(b, data);
                }
                break;
            case TState::Iac:
                lastWasCr_ = false;
                // A doubled 255 stands for one data byte of 255, the reverse of what Send does.
                if (b == kIac) {
                    Deliver(kIac, data);
                    state_ = TState::Data;
                } else if (b == kWill || b == kWont || b == kDo || b == kDont) {
                    // The verb is kept in a member because the option byte that completes the
                    // command may come only with the next call.
                    verb_ = b;
                    state_ = TState::Option;
                } else if (b == kSb) {
                    sub_.clear();
                    state_ = TState::Sub;
                } else {
                    // NOP, go ahead, data mark and the like: nothing for the line.
                    state_ = TState::Data;
                }
                break;
            case TState::Option:
                OnOption(verb_, b, reply);
                state_ = TState::Data;
                break;
            case TState::Sub:
                // Past kMaxSub bytes are dropped but still scanned for IAC; otherwise the end
                // would be missed and line data taken for part of the subnegotiation.
                if (b == kIac)
                    state_ = TState::SubIac;
                else if (sub_.size() < kMaxSub)
                    sub_.push_back(b);
                break;
            case TState::SubIac:
                if (b == kIac) {
                    if (sub_.size() < kMaxSub) sub_.push_back(kIac);
                    state_ = TState::Sub;
                } else {
                    // IAC SE ends it; any other command after IAC ends it too (RFC 855 leaves
                    // that to the receiver), rather than swallowing the line's bytes.
                    OnSubnegotiation();
                    state_ = TState::Data;
                }
                break;
        }
    }
}

// The server's DO for the COM port option starts the settings and its DONT ends the attempt. Other
// offers get a refusal: WILL 1 is answered with DONT 1, and a second WILL 1 with silence, which
// keeps two ends from answering each other endlessly.
void TNetLineCodec::OnOption(std::uint8_t verb, std::uint8_t option,
                             std::vector<std::uint8_t>& reply) {
    if (option == kComPortOption && verb == kDo) {
        SendSettings(reply);
        return;
    }
    if (option == kComPortOption && verb == kDont) {
        Fail("the device server refuses the COM port option (RFC 2217)");
        return;
    }
    // Every other option, and the server's side of this one, is refused once per offer.
    if (verb == kWill) {
        if (!refusedWill_[option]) reply.insert(reply.end(), {kIac, kDont, option});
        refusedWill_[option] = true;
    } else if (verb == kDo) {
        if (!refusedDo_[option]) reply.insert(reply.end(), {kIac, kWont, option});
        refusedDo_[option] = true;
    } else if (verb == kWont) {
        // A withdrawal needs no answer. It only clears the mark, so a new offer of the same option
        // is refused aloud again.
        refusedWill_[option] = false;
    } else {
        refusedDo_[option] = false;
    }
}

void TNetLineCodec::SendSettings(std::vector<std::uint8_t>& reply) {
    // A server may repeat its DO; the settings still go out only once.
    if (settingsSent_) return;
    settingsSent_ = true;
    // The rate travels as four bytes, highest first: 115200 is 00 01 C2 00 in hex.
    PutCommand(reply, kSetBaudRate,
               {static_cast<std::uint8_t>(kBaud >> 24), static_cast<std::uint8_t>(kBaud >> 16),
                static_cast<std::uint8_t>(kBaud >> 8), static_cast<std::uint8_t>(kBaud)});
    PutCommand(reply, kSetDataSize, {kDataBits});
    PutCommand(reply, kSetParity, {kParityNone});
    PutCommand(reply, kSetStopSize, {kOneStopBit});
    PutCommand(reply, kSetControl, {kNoFlowControl});
}

// Compares each answer with the value asked for. A match sets that command's bit; a mismatch
// records the failure and leaves the bit clear.
void TNetLineCodec::OnSubnegotiation() {
    // Line state and modem state notices, signatures and the like say nothing the link needs;
    // only the answers to the settings asked for count, and only until the line is set.
    if (ready_ || !settingsSent_ || sub_.size() < 2 || sub_[0] != kComPortOption) return;
    // The server's codes are 100 higher: 101 answers command 1. The difference is a signed int, so
    // codes below 100 turn negative and fall out at the range check.
    const int command = sub_[1] - kServerOffset;
    if (command < kSetBaudRate || command > kSetControl) return;
    const std::vector<std::uint8_t> value(sub_.begin() + 2, sub_.end());
    // A value that is not exactly one byte long reads as 0. None of the settings asked for is 0,
    // so a malformed answer fails its comparison.
    const auto one = [&value] { return value.size() == 1 ? value[0] : std::uint8_t{0}; };
    switch (command) {
        case kSetBaudRate: {
            std::uint32_t baud = 0;
            for (const std::uint8_t b : value) baud = (baud << 8) | b;
            // The length is checked as well, since a longer value could shift its leading bytes
            // out of the 32 bits and still end in the right rate.
            if (value.size() != 4 || baud != kBaud)
                return Fail("the device server set the line to " + std::to_string(baud) +
                            " baud, not " + std::to_string(kBaud));
            break;
        }
        case kSetDataSize:
            if (one() != kDataBits)
                return Fail("the device server set " + std::to_string(one()) + " data bits, not 8");
            break;
        case kSetParity:
            if (one() != kParityNone)
                return Fail("the device server set parity " + ParityName(one()) + ", not none");
            break;
        case kSetStopSize:
            if (one() != kOneStopBit)
                return Fail("the device server set " + StopBitsName(one()) + " stop bits, not 1");
            break;
        case kSetControl:
            if (one() != kNoFlowControl)
                return Fail("the device server set flow control " + FlowControlName(one()) +
                            ", not none");
            break;
        default: return;
    }
    // Setting a bit twice changes nothing, so repeated answers are harmless and their order does
    // not matter. A failure recorded earlier keeps the line from becoming ready even when all five
    // bits are set.
    answered_ |= 1u << command;
    if (answered_ == kAllAnswered && failure_.empty()) ready_ = true;
}

}  // namespace trevok
