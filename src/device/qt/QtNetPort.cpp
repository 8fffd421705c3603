#include "device/qt/QtNetPort.h"

#include <algorithm>
#include <chrono>

#include "device/LineLoss.h"
#include "device/PortName.h"

namespace trevok {

namespace {

using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::max<long long>(left, 0));
}

}  // namespace

TQtNetPort::TQtNetPort(TSlotGuard guard)
    : TQtNotifyingPort(std::move(guard)), socket_(std::make_unique<QTcpSocket>()) {
    QObject::connect(socket_.get(), &QTcpSocket::readyRead, socket_.get(),
                     [this] { guard_.GuardSlot([this] { OnReadyRead(); }); });
    QObject::connect(socket_.get(), &QTcpSocket::disconnected, socket_.get(),
                     [this] { guard_.GuardSlot([this] { OnGone(); }); });
    QObject::connect(socket_.get(), &QTcpSocket::errorOccurred, socket_.get(),
                     [this](QAbstractSocket::SocketError e) {
                         // A wait that ran out is no loss; the waiting code decides.
                         if (e == QAbstractSocket::SocketTimeoutError) return;
                         guard_.GuardSlot([this] { OnGone(); });
                     });
}

TQtNetPort::~TQtNetPort() {
    QObject::disconnect(socket_.get(), nullptr, nullptr, nullptr);
    socket_->abort();
}

void TQtNetPort::Open(const std::string& name) {
    if (open_) Close();
    const TResult<TNetAddress> address = ParseNetworkPortName(name);
    if (!address) throw PortError(address.Error().text);
    hostPort_ = address->HostPort();
    codec_ = std::make_unique<TNetLineCodec>(address->scheme);
    data_.clear();
    lineLost_ = false;
    receivedDuringWrite_ = false;
    ++generation_;

    // Until the line is usable the socket's signals are this function's business.
    opening_ = true;
    struct TOpening {
        TQtNetPort& self;
        bool done = false;
        ~TOpening() {
            self.opening_ = false;
            if (!done) self.socket_->abort();
        }
    } opening{*this};

    socket_->abort();
    socket_->connectToHost(QString::fromStdString(address->host), address->port);
    if (!socket_->waitForConnected(kNetConnectTimeoutMs)) {
        const std::string reason =
            socket_->error() == QAbstractSocket::SocketTimeoutError
                ? "no answer within " + std::to_string(kNetConnectTimeoutMs / 1000) + " s"
                : socket_->errorString().toStdString();
        throw PortError(CannotReachText(hostPort_, reason));
    }
    // A frame must leave at once, not wait to be merged with the next.
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    Negotiate(address->scheme);
    // What came before the first frame (a banner, say) is no reply.
    data_.clear();
    opening.done = true;
    open_ = true;
}

// A telnet server must answer every line setting; a raw one is watched a moment for turning
// the connection away, which is all a busy raw server can do.
void TQtNetPort::Negotiate(TNetScheme scheme) {
    SendToServer(codec_->Start());
    const bool telnet = scheme == TNetScheme::Rfc2217;
    const auto deadline =
        Clock::now() + std::chrono::milliseconds(telnet ? kComPortAnswerTimeoutMs : kBusySettleMs);
    for (;;) {
        Pump();
        if (codec_->Busy()) throw PortError(BusyText(hostPort_));
        if (!codec_->Failure().empty())
            throw PortError(LineRefusedText(hostPort_, codec_->Failure()));
        if (telnet && codec_->Ready()) return;
        // Closed at once: another client holds the port.
        if (socket_->state() != QAbstractSocket::ConnectedState)
            throw PortError(BusyText(hostPort_));
        const int left = MsLeft(deadline);
        if (left == 0) {
            if (!telnet) return;
            throw PortError(
                LineRefusedText(hostPort_,
                                "the device server did not answer the COM port option (RFC 2217) "
                                "within " +
                                    std::to_string(kComPortAnswerTimeoutMs) + " ms"));
        }
        socket_->waitForReadyRead(left);
    }
}

void TQtNetPort::SendToServer(const std::vector<std::uint8_t>& bytes) {
    if (bytes.empty() || socket_->state() != QAbstractSocket::ConnectedState) return;
    socket_->write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    socket_->flush();
}

void TQtNetPort::Pump() {
    if (!codec_ || socket_->bytesAvailable() <= 0) return;
    const QByteArray bytes = socket_->readAll();
    std::vector<std::uint8_t> reply;
    codec_->Receive(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                    static_cast<std::size_t>(bytes.size()), data_, reply);
    SendToServer(reply);
    if (open_ && codec_->Busy()) ReportLost(BusyText(hostPort_));
}

void TQtNetPort::Close() {
    receivedDuringWrite_ = false;
    data_.clear();
    if (!open_) return;
    open_ = false;
    ++generation_;
    if (socket_->state() == QAbstractSocket::ConnectedState) {
        socket_->flush();
        socket_->disconnectFromHost();
        if (socket_->state() != QAbstractSocket::UnconnectedState)
            socket_->waitForDisconnected(kWriteTimeoutMs);
    }
    socket_->abort();
}

void TQtNetPort::ClearBuffers() {
    if (!open_) return;
    Pump();
    data_.clear();
}

void TQtNetPort::Write(const TCommandFrame& frame) {
    if (!open_) throw PortError("the connection to the device server is not open");
    if (lineLost_ || socket_->state() != QAbstractSocket::ConnectedState)
        throw PortError(LostLineText());
    const TWriting writing(*this);

    std::vector<std::uint8_t> out;
    codec_->Send(frame.data(), frame.size(), out);
    const auto size = static_cast<qint64>(out.size());
    if (socket_->write(reinterpret_cast<const char*>(out.data()), size) != size)
        throw PortError(LostLineText());
    const auto deadline = Clock::now() + std::chrono::milliseconds(kWriteTimeoutMs);
    while (socket_->bytesToWrite() > 0) {
        if (socket_->waitForBytesWritten(MsLeft(deadline))) continue;
        if (socket_->state() != QAbstractSocket::ConnectedState) throw PortError(LostLineText());
        if (MsLeft(deadline) == 0) throw PortError("writing to " + hostPort_ + " timed out");
    }
}

std::size_t TQtNetPort::BytesWaiting() {
    if (!open_) return 0;
    Pump();
    return data_.size();
}

std::size_t TQtNetPort::Read(std::uint8_t* dst, std::size_t maxBytes) {
    if (!open_) return 0;
    Pump();
    const std::size_t n = std::min(maxBytes, data_.size());
    std::copy_n(data_.begin(), n, dst);
    data_.erase(data_.begin(), data_.begin() + static_cast<std::ptrdiff_t>(n));
    return n;
}

void TQtNetPort::OnReadyRead() {
    if (opening_ || !open_) return;
    if (inWrite_) {
        receivedDuringWrite_ = true;
        return;
    }
    Pump();
    if (!data_.empty() && received_) received_();
}

void TQtNetPort::AnnounceLater() {
    receivedDuringWrite_ = false;
    OnSameLineLater(socket_.get(), [this] {
        if (open_) OnReadyRead();
    });
}

void TQtNetPort::OnGone() {
    if (opening_ || !open_) return;
    // Whatever the server still sent counts: a last reply goes to the link before the loss
    // (both told from the event loop, in this order, never inside a call of the link's), and
    // its busy notice says why it closed.
    Pump();
    if (!data_.empty()) AnnounceLater();
    ReportLost(codec_ && codec_->Busy() ? BusyText(hostPort_) : LostLineText());
}

void TQtNetPort::ReportLost(const std::string& text) {
    if (lineLost_) return;
    lineLost_ = true;
    // Told outside the socket's own notification, which is still running.
    TellLostLater(socket_.get(), text);
}

}  // namespace trevok
