#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "device/CommandFrame.h"

namespace trevok {

// An error of the serial line, carrying the platform's text.
class PortError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The serial port as the device link uses it.
class IComPort {
public:
    virtual ~IComPort() = default;
    virtual bool IsOpen() const = 0;
    // Opens with 115200 8N1, no flow control, DTR/RTS inactive; throws PortError.
    virtual void Open(const std::string& name) = 0;
    virtual void Close() = 0;
    virtual void ClearBuffers() = 0;
    // Returns once all 12 bytes are on the line, so a following pause counts from
    // the end of the frame; throws PortError when the write fails.
    virtual void Write(const TCommandFrame& frame) = 0;
    virtual std::size_t BytesWaiting() = 0;
    virtual std::size_t Read(std::uint8_t* dst, std::size_t maxBytes) = 0;
};

// A port that says when bytes have arrived and when the line went away under it; a box session
// listens to these (the serial adapter calls them from its event loop).
class INotifyingComPort : public IComPort {
public:
    virtual void SetReceivedHandler(std::function<void()> handler) = 0;
    // Told once per loss, with the platform's text, while the port still counts as open.
    virtual void SetLostHandler(std::function<void(const std::string&)> handler) = 0;
};

// Blocking pause on the GUI thread; tests record the calls instead.
class IPause {
public:
    virtual ~IPause() = default;
    virtual void SleepMs(int ms) = 0;
};

// How long a read, write or reset waits for each reply of the box.
inline constexpr int kReplyTimeoutMs = 2000;

// Timer1, the reply time-out of kReplyTimeoutMs; fires TTransferSequencer::OnReplyTimeout.
class IReplyTimer {
public:
    virtual ~IReplyTimer() = default;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual bool IsActive() const = 0;
};

// The reply timer that tells a box session when it fires.
class INotifyingReplyTimer : public IReplyTimer {
public:
    virtual void SetTimeoutHandler(std::function<void()> handler) = 0;
};

// The caller's event loop, for a session that waits for the box (trevok-cli, a box of a site).
class IEventWait {
public:
    virtual ~IEventWait() = default;
    // Runs the loop until Wake() or, with idleMs > 0, until idleMs have passed without one;
    // true when the time ran out.
    virtual bool Wait(int idleMs) = 0;
    // Ends the running Wait; nothing when none runs.
    virtual void Wake() = 0;
};

// The sequencer's view of the main window.
class ISequencerView {
public:
    virtual ~ISequencerView() = default;
    virtual void ShowStatusPanel() = 0;
    virtual void HideStatusPanel() = 0;
    virtual bool IsStatusPanelVisible() const = 0;
    virtual void SetProgressMin(int v) = 0;
    virtual void SetProgressMax(int v) = 0;
    virtual void SetProgressPosition(int v) = 0;
    // Modal "Communication Error !!" box (caption 35); returns when it is closed.
    virtual void ShowTimeoutMessage() = 0;
};

}  // namespace trevok
