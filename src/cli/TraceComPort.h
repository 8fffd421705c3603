#pragma once
#include <chrono>
#include <functional>
#include <string>

#include "device/DeviceSeams.h"

namespace trevok::cli {

// Passes everything to the real port and, when a sink is set, tells it about every
// frame written and every reply read, with milliseconds since start and the meaning.
class TTraceComPort final : public IComPort {
public:
    using Sink = std::function<void(const std::string& line)>;
    TTraceComPort(IComPort& inner, Sink sink);

    bool IsOpen() const override { return inner_.IsOpen(); }
    void Open(const std::string& name) override { inner_.Open(name); }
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

}  // namespace trevok::cli
