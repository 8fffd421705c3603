/*
 * Carries the link's frames over a TCP socket watched by the event loop. Open() connects, settles
 * the line with the server and only then installs the notifier. Incoming bytes take one way:
 * Pump() empties the socket through the codec into data_, sends back what the server is owed and
 * notices a close. Reading, clearing and the notifier's slot all go through it. A loss is noted at
 * once but told later from the event loop, once per connection, and the port is closed after that.
 */
#include "device/qt/QtNetPort.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>

#include "device/LineLoss.h"
#include "device/PortName.h"

namespace trevok {

namespace {

using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point deadline) {
    // Rounds down, so a rest under one millisecond already counts as expired: 0.7 ms left gives 0.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::max<long long>(left, 0));
}

std::string ErrnoText(int e) { return std::generic_category().message(e); }

// A connected non-blocking socket to the first address that takes it within the time; -1 with
// the reason otherwise.
int ConnectWithin(const TNetAddress& a, int limitMs, std::string& reason) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(limitMs);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(a.port);
    // The lookup's time counts too: with a limit of 5000 ms, say, and 2000 ms spent here, the
    // addresses share the remaining 3000.
    if (const int rc = getaddrinfo(a.host.c_str(), service.c_str(), &hints, &found); rc != 0) {
        reason = gai_strerror(rc);
        return -1;
    }
    int fd = -1;
    reason = "no address";
    // On failure the reason is that of the last address tried. A failed socket is closed before
    // the next is made, so at most one is open.
    for (addrinfo* ai = found; ai && fd < 0; ai = ai->ai_next) {
        fd = socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
        if (fd < 0) {
            reason = ErrnoText(errno);
            continue;
        }
        int error = 0;
        if (connect(fd, ai->ai_addr, ai->ai_addrlen) != 0) {
            error = errno;
            if (error == EINPROGRESS) {
                pollfd p{fd, POLLOUT, 0};
                int ready = 0;
                // A signal ends poll() early; the time left is worked out anew, so repeated
                // signals cannot stretch the limit.
                while ((ready = poll(&p, 1, MsLeft(deadline))) < 0 && errno == EINTR) {
                }
                socklen_t len = sizeof error;
                // Writable only says the attempt has ended; SO_ERROR tells whether it worked, with
                // 0 for success.
                if (ready == 0)
                    error = ETIMEDOUT;
                else if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0)
                    error = errno;
            }
        }
        if (error != 0) {
            reason = error == ETIMEDOUT && MsLeft(deadline) == 0
                         ? "no answer within " + std::to_string(limitMs / 1000) + " s"
                         : ErrnoText(error);
            close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(found);
    return fd;
}

}  // namespace

TQtNetPort::TQtNetPort(TSlotGuard guard)
    : TQtNotifyingPort(std::move(guard)), context_(std::make_unique<QObject>()) {}

TQtNetPort::~TQtNetPort() {
    // The notifier goes first: it must not watch a descriptor number that is closed and may be
    // handed out again.
    notifier_.reset();
    if (fd_ >= 0) close(fd_);
}

void TQtNetPort::Open(const std::string& name) {
    if (open_) Close();
    const TResult<TNetAddress> address = ParseNetworkPortName(name);
    if (!address) throw PortError(address.Error().text);
    hostPort_ = address->HostPort();
    codec_ = std::make_unique<TNetLineCodec>(address->scheme);
    data_.clear();
    lineLost_ = false;
    peerClosed_ = false;
    receivedDuringWrite_ = false;
    ++generation_;

    opening_ = true;
    // Any throw below passes through this destructor, which closes the socket, so a failed Open()
    // leaves the port closed.
    struct TOpening {
        TQtNetPort& self;
        bool done = false;
        ~TOpening() {
            self.opening_ = false;
            if (!done) self.Drop();
        }
    } opening{*this};

    std::string reason;
    fd_ = ConnectWithin(*address, kNetConnectTimeoutMs, reason);
    if (fd_ < 0) throw PortError(CannotReachText(hostPort_, reason));
    // A frame must leave at once, not wait to be merged with the next.
    const int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    Negotiate(address->scheme);
    // What came before the first frame (a banner, say) is no reply.
    data_.clear();
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, context_.get(),
                     [this] { guard_.GuardSlot([this] { OnReadyRead(); }); });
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
    // Silence means opposite things here: a raw server that stays quiet until the deadline is
    // taken as accepting, a telnet one as failing. Pumping comes before the checks, so what
    // arrived during the last wait is still judged.
    for (;;) {
        Pump();
        if (codec_->Busy()) throw PortError(BusyText(hostPort_));
        if (!codec_->Failure().empty())
            throw PortError(LineRefusedText(hostPort_, codec_->Failure()));
        if (telnet && codec_->Ready()) return;
        // Closed at once: another client holds the port.
        if (peerClosed_) throw PortError(BusyText(hostPort_));
        const int left = MsLeft(deadline);
        if (left == 0) {
            if (!telnet) return;
            throw PortError(
                LineRefusedText(hostPort_,
                                "the device server did not answer the COM port option (RFC 2217) "
                                "within " +
                                    std::to_string(kComPortAnswerTimeoutMs) + " ms"));
        }
        pollfd p{fd_, POLLIN, 0};
        (void)poll(&p, 1, left);
    }
}

bool TQtNetPort::SendAll(const std::vector<std::uint8_t>& bytes) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(kWriteTimeoutMs);
    std::size_t at = 0;
    while (at < bytes.size()) {
        // May take only part: of 10 bytes with 4 taken, the next round sends the other 6.
        // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE, which would
        // by default end the process.
        const ssize_t n = send(fd_, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (n > 0) {
            at += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const int left = MsLeft(deadline);
            if (left == 0) throw PortError("writing to " + hostPort_ + " timed out");
            pollfd p{fd_, POLLOUT, 0};
            (void)poll(&p, 1, left);
            continue;
        }
        return false;  // reset or closed
    }
    return true;
}

void TQtNetPort::SendToServer(const std::vector<std::uint8_t>& bytes) {
    if (bytes.empty() || fd_ < 0 || peerClosed_) return;
    if (!SendAll(bytes)) peerClosed_ = true;
}

void TQtNetPort::Pump() {
    if (fd_ < 0 || !codec_) return;
    std::vector<std::uint8_t> reply;
    // Reads until the socket is empty, so bytes sent just before a close are in data_ before the
    // close is noted.
    while (!peerClosed_) {
        std::uint8_t buf[4096];
        const ssize_t n = recv(fd_, buf, sizeof buf, 0);
        if (n > 0) {
            codec_->Receive(buf, static_cast<std::size_t>(n), data_, reply);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        // 0: the server closed; an error: the connection was reset.
        peerClosed_ = true;
        // Readable for good now: the notifier would fire without end.
        if (notifier_) notifier_->setEnabled(false);
    }
    SendToServer(reply);
    // A busy notice on an open line counts as a loss by itself, without waiting for the server to
    // close.
    if (open_ && codec_->Busy()) ReportLost(BusyText(hostPort_));
    if (peerClosed_) OnGone();
}

void TQtNetPort::Drop() {
    notifier_.reset();
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

void TQtNetPort::Close() {
    receivedDuringWrite_ = false;
    data_.clear();
    if (!open_) return;
    open_ = false;
    // Voids the announcements and loss reports still queued for this connection; they carry the
    // old number.
    ++generation_;
    Drop();
}

void TQtNetPort::ClearBuffers() {
    if (!open_) return;
    // Bytes still in the socket would otherwise turn up after the clearing as a stale reply.
    // Passing them through the codec also keeps its state in step with the stream.
    Pump();
    data_.clear();
}

void TQtNetPort::Write(const TCommandFrame& frame) {
    if (!open_) throw PortError("the connection to the device server is not open");
    // After a loss open_ stays true until the queued report has run, so it alone does not tell
    // that sending works.
    if (lineLost_ || peerClosed_) throw PortError(LostLineText());
    const TWriting writing(*this);
    std::vector<std::uint8_t> out;
    codec_->Send(frame.data(), frame.size(), out);
    if (!SendAll(out)) {
        peerClosed_ = true;
        // The caller gets the exception now; the lost handler follows from the event loop, unless
        // the port is closed before.
        OnGone();
        throw PortError(LostLineText());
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
    // The received handler must not run inside a write; the bytes wait in the socket or in data_
    // meanwhile.
    if (inWrite_) {
        receivedDuringWrite_ = true;
        return;
    }
    Pump();
    if (!data_.empty() && received_) received_();
}

void TQtNetPort::AnnounceLater() {
    receivedDuringWrite_ = false;
    OnSameLineLater(context_.get(), [this] {
        if (open_) OnReadyRead();
    });
}

void TQtNetPort::OnGone() {
    if (opening_ || !open_ || lineLost_) return;
    // Whatever the server still sent counts: a last reply goes to the link before the loss
    // (both told from the event loop, in this order, never inside a call of the link's), and
    // its busy notice says why it closed.
    if (!data_.empty()) AnnounceLater();
    ReportLost(codec_ && codec_->Busy() ? BusyText(hostPort_) : LostLineText());
}

void TQtNetPort::ReportLost(const std::string& text) {
    if (lineLost_) return;
    // Stays set until the next Open(), so later failures on this connection report nothing more.
    lineLost_ = true;
    // Told outside the notification that found it, which is still running.
    TellLostLater(context_.get(), text);
}

}  // namespace trevok
