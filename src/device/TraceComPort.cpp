#include "device/TraceComPort.h"

#include <algorithm>
#include <cstdio>

#include "device/FrameDescription.h"

namespace trevok {

TTraceComPort::TTraceComPort(IComPort& inner, Sink sink)
    : inner_(inner), sink_(std::move(sink)), start_(std::chrono::steady_clock::now()) {}

std::string TTraceComPort::Stamp() const {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start_)
                        .count();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%7lld ms ", static_cast<long long>(ms));
    return buf;
}

void TTraceComPort::Write(const TCommandFrame& frame) {
    // Traced before the write, so a frame whose write fails is still on record.
    if (sink_)
        sink_(Stamp() + "-> " + EscapeBytes(frame.data(), 10) + "  " + DescribeCommand(frame));
    lastSent_ = frame;
    inner_.Write(frame);
}

std::size_t TTraceComPort::Read(std::uint8_t* dst, std::size_t maxBytes) {
    const std::size_t n = inner_.Read(dst, maxBytes);
    if (!sink_ || n == 0) return n;
    const std::string stamp = Stamp();
    // One line per 12 bytes: the sequencer uses only the first reply of a read, the
    // rest is shown so that a box that says too much can be seen.
    for (std::size_t at = 0; at < n; at += kFrameSize) {
        const std::size_t len = std::min(kFrameSize, n - at);
        std::string line = stamp + "<- ";
        if (len == kFrameSize && dst[at + 10] == '\r' && dst[at + 11] == '\n') {
            TCommandFrame reply{};
            std::copy_n(dst + at, kFrameSize, reply.begin());
            line += EscapeBytes(reply.data(), 10) + "  ";
            line += at == 0 ? DescribeReply(reply, lastSent_) : "extra bytes, ignored";
        } else {
            line += EscapeBytes(dst + at, len) + "  " +
                    (at == 0 ? "malformed answer" : "extra bytes, ignored");
        }
        sink_(line);
    }
    return n;
}

}  // namespace trevok
