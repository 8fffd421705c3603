#pragma once
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "device/DeviceSeams.h"

namespace trevok {

// One frame on the line as the trace saw it, kept as bytes: formatting waits until someone
// wants to read it.
struct TTraceEntry {
    std::int64_t ms = 0;        // since the port was opened
    std::uint32_t session = 0;  // counts the opens of the port
    bool sent = false;          // written by us; otherwise received
    bool answers = true;        // received: it answers `request`; otherwise it is surplus
    std::uint8_t size = 0;      // bytes used of `bytes`
    std::array<std::uint8_t, 12> bytes{};
    TCommandFrame request{};  // for a received entry: the frame it answers
};

// The trace line of an entry: time, direction, the bytes as text and what they mean.
std::string FormatTraceEntry(const TTraceEntry& entry);

// Passes everything to the real port and, when a sink is set, tells it about every
// frame written and every reply read, with milliseconds since the open and the meaning
// (trevok-cli's --trace, the window's traffic view).
class TTraceComPort final : public IComPort {
public:
    using Sink = std::function<void(const std::string& line)>;
    using EntrySink = std::function<void(const TTraceEntry& entry)>;
    TTraceComPort(IComPort& inner, Sink sink);

    bool IsOpen() const override { return inner_.IsOpen(); }
    // The times count from the open.
    void Open(const std::string& name) override {
        start_ = std::chrono::steady_clock::now();
        ++session_;
        unanswered_.clear();
        inner_.Open(name);
    }
    // Without a sink nothing is formatted.
    void SetSink(Sink sink) { sink_ = std::move(sink); }
    // Hears every entry unformatted.
    void SetEntrySink(EntrySink sink) { entrySink_ = std::move(sink); }
    void Close() override { inner_.Close(); }
    void ClearBuffers() override { inner_.ClearBuffers(); }
    void Write(const TCommandFrame& frame) override;
    std::size_t BytesWaiting() override { return inner_.BytesWaiting(); }
    std::size_t Read(std::uint8_t* dst, std::size_t maxBytes) override;

    const TCommandFrame& LastSent() const { return lastSent_; }

private:
    std::int64_t Ms() const;
    void Tell(const TTraceEntry& entry);
    // Pairs a received frame with the request it answers and forgets that request; false when
    // nothing sent is waiting for an answer.
    bool TakeRequest(const std::uint8_t* bytes, std::size_t size, TCommandFrame& request);

    IComPort& inner_;
    Sink sink_;
    EntrySink entrySink_;
    std::chrono::steady_clock::time_point start_;
    std::uint32_t session_ = 0;
    TCommandFrame lastSent_{};
    // Frames sent and not yet answered, oldest first: real-time frames go out faster than the
    // box answers, so a reply may answer an earlier frame than the last one.
    std::deque<TCommandFrame> unanswered_;
};

}  // namespace trevok
