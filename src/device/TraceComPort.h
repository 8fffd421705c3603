#pragma once
#include <chrono>
#include <functional>
#include <string>

#include "device/DeviceSeams.h"

namespace trevok {

// Passes everything to the real port and, when a sink is set, tells it about every
// frame written and every reply read, with milliseconds since the open and the meaning
// (trevok-cli's --trace, the window's traffic view).
class TTraceComPort final : public IComPort {
public:
    using Sink = std::function<void(const std::string& line)>;
    TTraceComPort(IComPort& inner, Sink sink);

    bool IsOpen() const override { return inner_.IsOpen(); }
    // The times count from the open.
    void Open(const std::string& name) override {
        start_ = std::chrono::steady_clock::now();
        inner_.Open(name);
    }
    // Without a sink nothing is formatted.
    void SetSink(Sink sink) { sink_ = std::move(sink); }
    void Close() override { inner_.Close(); }
    void ClearBuffers() override { inner_.ClearBuffers(); }
    void Write(const TCommandFrame& frame) override;
    std::size_t BytesWaiting() override { return inner_.BytesWaiting(); }
    std::size_t Read(std::uint8_t* dst, std::size_t maxBytes) override;

    const TCommandFrame& LastSent() const { return lastSent_; }

private:
    std::string Stamp() const;

    IComPort& inner_;
    Sink sink_;
    std::chrono::steady_clock::time_point start_;
    TCommandFrame lastSent_{};
};

}  // namespace trevok
