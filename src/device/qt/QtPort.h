#pragma once
// The port a name asks for, chosen when it opens: a box behind a serial device server for
// "tcp://HOST:PORT" and "rfc2217://HOST:PORT" (TQtNetPort), a serial device for anything else
// (TQtComPort). Every line of the program (the window, trevok-cli, each box of a site) opens
// through one of these, so a network name works wherever a port name does.
#include <functional>
#include <memory>
#include <string>

#include "device/DeviceSeams.h"
#include "device/qt/QtComPort.h"
#include "device/qt/SlotGuard.h"

namespace trevok {

class TQtNetPort;

class TQtPort final : public INotifyingComPort {
public:
    explicit TQtPort(TSlotGuard guard = TSlotGuard());
    ~TQtPort() override;
    TQtPort(const TQtPort&) = delete;
    TQtPort& operator=(const TQtPort&) = delete;

    bool IsOpen() const override { return active_->IsOpen(); }
    void Open(const std::string& name) override;
    void Close() override { active_->Close(); }
    void ClearBuffers() override { active_->ClearBuffers(); }
    void Write(const TCommandFrame& frame) override { active_->Write(frame); }
    std::size_t BytesWaiting() override { return active_->BytesWaiting(); }
    std::size_t Read(std::uint8_t* dst, std::size_t maxBytes) override {
        return active_->Read(dst, maxBytes);
    }
    void SetReceivedHandler(std::function<void()> handler) override;
    void SetLostHandler(std::function<void(const std::string&)> handler) override;

private:
    TSlotGuard guard_;
    TQtComPort serial_;
    std::unique_ptr<TQtNetPort> net_;  // made for the first network name
    INotifyingComPort* active_;
    std::function<void()> received_;
    std::function<void(const std::string&)> lost_;
};

}  // namespace trevok
