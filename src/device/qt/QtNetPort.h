#pragma once
// IComPort over a TCP connection to a serial device server (raw, or telnet with the COM port
// option): the line's bytes pass through TNetLineCodec, so the link sees the box's replies
// alone. Opening connects (given up after kNetConnectTimeoutMs), sets the line where the server
// speaks the COM port option and turns a busy server away; a connection that closes or resets
// later is a lost line, told as for a pulled adapter. Slots run through the guard it was given.
// A plain socket watched by the event loop: Qt's network module would have every program load
// a dozen libraries more at start.
#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device/DeviceSeams.h"
#include "device/NetLineCodec.h"
#include "device/qt/QtNotifyingPort.h"
#include "device/qt/SlotGuard.h"

namespace trevok {

class TQtNetPort final : public TQtNotifyingPort {
public:
    static constexpr int kWriteTimeoutMs = 1000;

    explicit TQtNetPort(TSlotGuard guard = TSlotGuard());
    ~TQtNetPort() override;
    TQtNetPort(const TQtNetPort&) = delete;
    TQtNetPort& operator=(const TQtNetPort&) = delete;

    bool IsOpen() const override { return open_; }
    // name: "tcp://HOST:PORT" or "rfc2217://HOST:PORT"; throws PortError.
    void Open(const std::string& name) override;
    void Close() override;
    void ClearBuffers() override;
    // Returns once the frame is handed to the system's socket.
    void Write(const TCommandFrame& frame) override;
    std::size_t BytesWaiting() override;
    std::size_t Read(std::uint8_t* dst, std::size_t maxBytes) override;

private:
    void Negotiate(TNetScheme scheme);
    // Takes what the socket holds through the codec; sends what the server is owed.
    void Pump();
    void SendToServer(const std::vector<std::uint8_t>& bytes);
    // False when the connection was reset or closed; throws PortError when it stays full.
    bool SendAll(const std::vector<std::uint8_t>& bytes);
    void Drop();
    void OnReadyRead();
    void OnGone();
    void ReportLost(const std::string& text);
    void AnnounceLater() override;

    std::unique_ptr<QObject> context_;  // bounds the life of what is told later
    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::unique_ptr<TNetLineCodec> codec_;
    std::string hostPort_;
    std::vector<std::uint8_t> data_;  // the box's bytes not yet read
    bool open_ = false;
    bool opening_ = false;
    bool lineLost_ = false;
    bool peerClosed_ = false;
};

}  // namespace trevok
