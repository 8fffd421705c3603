#include "device/qt/QtComPort.h"

#include <grp.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "device/LineLoss.h"
#include "device/PortName.h"

namespace trevok {

namespace {

bool GrantsReadWrite(const TPortAccess& a) {
    if (a.userUid == 0) return true;
    // The first class the user falls in decides, as in the kernel's check.
    unsigned bits = a.mode & 07;
    if (a.userUid == a.ownerUid)
        bits = (a.mode >> 6) & 07;
    else if (std::find(a.userGroups.begin(), a.userGroups.end(), a.groupGid) != a.userGroups.end())
        bits = (a.mode >> 3) & 07;
    return (bits & 06) == 06;
}

}  // namespace

std::string OpenFailureHint(TOpenError error, const TPortAccess& a, const std::string& devicePath) {
    if (error != TOpenError::Permission) return {};
    if (GrantsReadWrite(a))
        return "Another program holds " + devicePath + "; close it there, then connect again.";
    const bool groupGrants = (a.mode & 060) == 060;
    const bool inGroup =
        std::find(a.userGroups.begin(), a.userGroups.end(), a.groupGid) != a.userGroups.end();
    // The owner's bits decide for the owner; no group can change that.
    if (!groupGrants || a.groupGid == 0 || inGroup || a.userUid == a.ownerUid) return {};
    return "Add your user to the group '" + a.groupName + "' that owns " + devicePath +
           ", then log in again.";
}

std::optional<TPortAccess> ExaminePort(const std::string& devicePath) {
    struct stat st {};
    if (stat(devicePath.c_str(), &st) != 0) return std::nullopt;
    TPortAccess a;
    a.mode = st.st_mode & 07777;
    a.ownerUid = st.st_uid;
    a.groupGid = st.st_gid;
    a.groupName = std::to_string(st.st_gid);
    std::vector<char> buffer(4096);
    struct group entry {};
    struct group* found = nullptr;
    if (getgrgid_r(st.st_gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        a.groupName = found->gr_name;
    a.userUid = geteuid();
    a.userGroups.push_back(getegid());
    const int count = getgroups(0, nullptr);
    if (count > 0) {
        std::vector<gid_t> groups(static_cast<std::size_t>(count));
        const int got = getgroups(count, groups.data());
        for (int i = 0; i < got; ++i) a.userGroups.push_back(groups[static_cast<std::size_t>(i)]);
    }
    return a;
}

TQtComPort::TQtComPort(TSlotGuard guard)
    : TQtNotifyingPort(std::move(guard)), port_(std::make_unique<QSerialPort>()) {
    QObject::connect(port_.get(), &QSerialPort::readyRead, port_.get(),
                     [this] { guard_.GuardSlot([this] { OnReadyRead(); }); });
    QObject::connect(
        port_.get(), &QSerialPort::errorOccurred, port_.get(),
        [this](QSerialPort::SerialPortError e) { guard_.GuardSlot([this, e] { OnError(e); }); });
}

TQtComPort::~TQtComPort() {
    QObject::disconnect(port_.get(), nullptr, nullptr, nullptr);
    if (port_->isOpen()) port_->close();
}

bool TQtComPort::IsOpen() const { return port_->isOpen(); }

std::string TQtComPort::ErrorText() const { return port_->errorString().toStdString(); }

void TQtComPort::Open(const std::string& name) {
    if (port_->isOpen()) Close();
    // A control byte would reach the serial module's lock file cut or changed, and a lock it
    // cannot remove stops every later open of any port.
    if (const std::string fault = PortNameFault(name); !fault.empty()) throw PortError(fault);
    // The serial module takes the name as text; a path whose bytes are not UTF-8 would reach
    // the system changed. Its link target (a /dev/serial/by-id link, say) usually is.
    std::string usable = name;
    if (QString::fromStdString(usable).toStdString() != usable) {
        char resolved[PATH_MAX];
        if (realpath(name.c_str(), resolved)) usable = resolved;
        if (QString::fromStdString(usable).toStdString() != usable)
            throw PortError("its path is not UTF-8; give the port by a name that is");
    }
    // Handed over as the path it stands for, so the name under /dev/ is ours to decide.
    port_->setPortName(QString::fromStdString(SerialDevicePath(usable)));
    port_->setBaudRate(QSerialPort::Baud115200);
    port_->setDataBits(QSerialPort::Data8);
    port_->setParity(QSerialPort::NoParity);
    port_->setStopBits(QSerialPort::OneStop);
    port_->setFlowControl(QSerialPort::NoFlowControl);
    port_->setReadBufferSize(kReadBufferSize);
    if (!port_->open(QIODevice::ReadWrite)) {
        std::string text = ErrorText();
        // The serial module reports a lock directory it cannot write as a permission error
        // too; neither a group nor another program has to do with that.
        const bool permission =
            port_->error() == QSerialPort::PermissionError &&
            port_->errorString() != QSerialPort::tr("Permission error while creating lock file");
        const std::string path = SerialDevicePath(usable);
        if (const auto access = ExaminePort(path)) {
            const std::string hint = OpenFailureHint(
                permission ? TOpenError::Permission : TOpenError::Other, *access, path);
            if (!hint.empty()) text += ". " + hint;
        }
        port_->clearError();
        throw PortError(text);
    }
    ++generation_;
    lineLost_ = false;
    receivedDuringWrite_ = false;
    // A pseudo-terminal has no modem lines; that is no reason to refuse it.
    port_->setDataTerminalReady(false);
    port_->setRequestToSend(false);
    port_->clearError();
    ClearBuffers();
}

void TQtComPort::Close() {
    receivedDuringWrite_ = false;
    if (!port_->isOpen()) return;
    ++generation_;
    port_->close();
    port_->clearError();
}

void TQtComPort::ClearBuffers() {
    if (!port_->isOpen()) return;
    port_->clear(QSerialPort::AllDirections);
    // clear() while bytes arrive can leave the port with an error and reading stopped.
    if (port_->error() != QSerialPort::NoError && !LineIsGone()) port_->clearError();
    ReArmReading();
}

void TQtComPort::Write(const TCommandFrame& frame) {
    if (!port_->isOpen()) throw PortError("The serial port is not open.");
    const TWriting writing(*this);

    const auto size = static_cast<qint64>(frame.size());
    if (port_->write(reinterpret_cast<const char*>(frame.data()), size) != size)
        throw PortError(LineFailure(ErrorText()));
    // write() only queues; push the bytes out now, or frames of a sequence leave in a batch.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kWriteTimeoutMs);
    while (port_->bytesToWrite() > 0) {
        if (port_->flush()) continue;
        if (port_->error() == QSerialPort::WriteError ||
            port_->error() == QSerialPort::ResourceError || !port_->isOpen())
            throw PortError(LineFailure(ErrorText()));
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) throw PortError("Writing to the serial port timed out.");
        pollfd fd{port_->handle(), POLLOUT, 0};
        if (poll(&fd, 1, static_cast<int>(left.count())) < 0 && errno != EINTR)
            throw PortError(LineFailure(errno));
        if (fd.revents & (POLLHUP | POLLERR | POLLNVAL)) throw PortError(LostLineText());
    }
    // The pause after a frame counts from its last bit, not from when it was queued.
    while (tcdrain(port_->handle()) != 0) {
        if (errno != EINTR) throw PortError(LineFailure(errno));
    }
}

std::size_t TQtComPort::BytesWaiting() {
    return port_->isOpen() ? static_cast<std::size_t>(port_->bytesAvailable()) : 0;
}

std::size_t TQtComPort::Read(std::uint8_t* dst, std::size_t maxBytes) {
    if (!port_->isOpen()) return 0;
    const qint64 n = port_->read(reinterpret_cast<char*>(dst), static_cast<qint64>(maxBytes));
    if (n < 0) throw PortError(LineFailure(ErrorText()));
    return static_cast<std::size_t>(n);
}

void TQtComPort::OnReadyRead() {
    if (inWrite_) {
        receivedDuringWrite_ = true;
        return;
    }
    if (received_) received_();
}

void TQtComPort::AnnounceLater() {
    receivedDuringWrite_ = false;
    OnSameLineLater(port_.get(), [this] {
        if (port_->isOpen() && port_->bytesAvailable() > 0) OnReadyRead();
    });
}

void TQtComPort::ReArmReading() {
    // Setting the buffer size restarts reading when the port had stopped it.
    if (port_->isOpen()) port_->setReadBufferSize(kReadBufferSize);
}

std::string TQtComPort::LineFailure(const std::string& platformText) const {
    return LineIsGone() ? LostLineText() : platformText;
}

std::string TQtComPort::LineFailure(int errnoValue) const {
    const std::string text = std::generic_category().message(errnoValue);
    return IsLostDeviceError(errnoValue) ? LostLineText() : LineFailure(text);
}

bool TQtComPort::LineIsGone() const {
    const int fd = port_->handle();
    if (fd < 0) return true;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 0) < 0 && errno != EINTR) return true;
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) return true;
    termios t{};
    return tcgetattr(fd, &t) != 0 && errno != EINTR;
}

void TQtComPort::OnError(QSerialPort::SerialPortError error) {
    if (error == QSerialPort::NoError) return;
    // A failed open reports its error here too; Open() reads the text and clears it.
    if (!port_->isOpen()) return;
    if (lineLost_) {
        port_->clearError();
        return;
    }
    const bool lineError = error == QSerialPort::ReadError || error == QSerialPort::ResourceError ||
                           error == QSerialPort::WriteError || error == QSerialPort::UnknownError;
    if (!lineError) {
        // E.g. modem lines a pseudo-terminal does not have: nothing to do.
        port_->clearError();
        return;
    }
    if (!LineIsGone()) {
        // Spurious: the line is fine. Forget the error and make sure reading goes on.
        port_->clearError();
        ReArmReading();
        if (port_->bytesAvailable() > 0) AnnounceLater();
        return;
    }
    // Real loss. Errors may keep coming; report once, and close outside the port's own
    // notification, which is still running.
    lineLost_ = true;
    TellLostLater(port_.get(), LostLineText());
}

}  // namespace trevok
