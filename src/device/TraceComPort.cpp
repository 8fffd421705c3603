#include "device/TraceComPort.h"

#include <algorithm>
#include <cstdio>

#include "device/FrameDescription.h"

namespace trevok {

std::string FormatTraceEntry(const TTraceEntry& e) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%7lld ms ", static_cast<long long>(e.ms));
    std::string line = stamp;
    if (e.sent) {
        TCommandFrame frame{};
        std::copy_n(e.bytes.begin(), kFrameSize, frame.begin());
        return line + "-> " + EscapeBytes(frame.data(), 10) + "  " + DescribeCommand(frame);
    }
    line += "<- ";
    if (e.size == kFrameSize && e.bytes[10] == '\r' && e.bytes[11] == '\n') {
        TCommandFrame reply{};
        std::copy_n(e.bytes.begin(), kFrameSize, reply.begin());
        line += EscapeBytes(reply.data(), 10) + "  ";
        line += e.answers ? DescribeReply(reply, e.request) : "extra bytes, ignored";
    } else {
        line += EscapeBytes(e.bytes.data(), e.size) + "  " +
                (e.answers ? "malformed answer" : "extra bytes, ignored");
    }
    return line;
}

TTraceComPort::TTraceComPort(IComPort& inner, Sink sink)
    : inner_(inner), sink_(std::move(sink)), start_(std::chrono::steady_clock::now()) {}

std::int64_t TTraceComPort::Ms() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start_)
        .count();
}

void TTraceComPort::Tell(const TTraceEntry& entry) {
    if (entrySink_) entrySink_(entry);
    if (sink_) sink_(FormatTraceEntry(entry));
}

void TTraceComPort::Write(const TCommandFrame& frame) {
    // Traced before the write, so a frame whose write fails is still on record.
    if (sink_ || entrySink_) {
        TTraceEntry e;
        e.ms = Ms();
        e.session = session_;
        e.sent = true;
        e.size = static_cast<std::uint8_t>(kFrameSize);
        std::copy_n(frame.begin(), kFrameSize, e.bytes.begin());
        Tell(e);
    }
    lastSent_ = frame;
    if (sink_ || entrySink_) {
        // A box that never answers must not make the list grow without end.
        constexpr std::size_t kMaxUnanswered = 64;
        if (unanswered_.size() == kMaxUnanswered) unanswered_.pop_front();
        unanswered_.push_back(frame);
    }
    inner_.Write(frame);
}

bool TTraceComPort::TakeRequest(const std::uint8_t* bytes, std::size_t size,
                                TCommandFrame& request) {
    if (unanswered_.empty()) return false;
    // The box answers in order: a reply that names a later request means the ones before it
    // went unanswered. A reply that names none answers the oldest.
    auto answered = unanswered_.begin();
    if (size == kFrameSize) {
        TCommandFrame reply{};
        std::copy_n(bytes, kFrameSize, reply.begin());
        const auto named =
            std::find_if(unanswered_.begin(), unanswered_.end(),
                         [&](const TCommandFrame& f) { return ReplyNames(reply, f); });
        if (named != unanswered_.end()) answered = named;
    }
    request = *answered;
    unanswered_.erase(unanswered_.begin(), answered + 1);
    return true;
}

std::size_t TTraceComPort::Read(std::uint8_t* dst, std::size_t maxBytes) {
    const std::size_t n = inner_.Read(dst, maxBytes);
    if ((!sink_ && !entrySink_) || n == 0) return n;
    TTraceEntry e;
    e.ms = Ms();
    e.session = session_;
    // One entry per 12 bytes, each paired with the request it answers; what answers nothing
    // is shown so that a box that says too much can be seen.
    for (std::size_t at = 0; at < n; at += kFrameSize) {
        e.size = static_cast<std::uint8_t>(std::min(kFrameSize, n - at));
        std::copy_n(dst + at, e.size, e.bytes.begin());
        e.request = {};
        e.answers = TakeRequest(e.bytes.data(), e.size, e.request);
        Tell(e);
    }
    return n;
}

}  // namespace trevok
