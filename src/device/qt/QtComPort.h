#pragma once
// IComPort over QSerialPort, with the pitfalls of the serial module on Linux handled:
// writes really reach the line before returning, a hang-up is told apart from the
// spurious read errors that follow clear(), and no exception leaves a slot: the port's
// slots run through the guard it was given, so the handlers it calls need none of their own.
#include <QSerialPort>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/DeviceSeams.h"
#include "device/qt/QtNotifyingPort.h"
#include "device/qt/SlotGuard.h"

namespace trevok {

// A device node and the user who failed to open it.
struct TPortAccess {
    unsigned mode = 0;  // permission bits of the node
    unsigned ownerUid = 0;
    unsigned groupGid = 0;
    std::string groupName;
    unsigned userUid = 0;              // effective
    std::vector<unsigned> userGroups;  // effective and supplementary
};

// What the platform said when the open failed.
enum class TOpenError {
    Permission,  // refused: by the node's mode, or by a program holding the port
    Other,
};

// The sentence that follows the platform's text; empty when nothing would help. A refusal
// although the node grants the user read and write comes from a program that holds the
// port. Otherwise only a group can help, and only one that grants read and write, is not
// root and does not have the user yet.
std::string OpenFailureHint(TOpenError error, const TPortAccess& access,
                            const std::string& devicePath);
// The node at devicePath and the calling process; nothing when the node cannot be examined.
std::optional<TPortAccess> ExaminePort(const std::string& devicePath);

class TQtComPort final : public TQtNotifyingPort {
public:
    static constexpr qint64 kReadBufferSize = 8192;
    static constexpr int kWriteTimeoutMs = 1000;

    // guard: runs the port's slots, and with them the received and lost handlers.
    explicit TQtComPort(TSlotGuard guard = TSlotGuard());
    ~TQtComPort() override;
    TQtComPort(const TQtComPort&) = delete;
    TQtComPort& operator=(const TQtComPort&) = delete;

    bool IsOpen() const override;
    void Open(const std::string& name) override;
    void Close() override;
    void ClearBuffers() override;
    void Write(const TCommandFrame& frame) override;
    std::size_t BytesWaiting() override;
    std::size_t Read(std::uint8_t* dst, std::size_t maxBytes) override;

private:
    void OnReadyRead();
    void OnError(QSerialPort::SerialPortError error);
    // A hang-up leaves the descriptor reporting POLLHUP/POLLERR or refusing termios calls.
    bool LineIsGone() const;
    // The text of a failed call: said as a lost line when the line is gone, so a hang-up is
    // not taken for a permission or ioctl problem.
    std::string LineFailure(const std::string& platformText) const;
    std::string LineFailure(int errnoValue) const;
    void ReArmReading();
    void AnnounceLater() override;
    std::string ErrorText() const;

    std::unique_ptr<QSerialPort> port_;
    bool lineLost_ = false;
};

}  // namespace trevok
