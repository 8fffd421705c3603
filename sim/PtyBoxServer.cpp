/*
 * A serving thread sleeps in poll on a wake pipe and the pseudo-terminal master, has the emulator
 * answer each chunk it cuts from the input, and writes the answer back as the current faults shape
 * it. Other threads set flags or queue bytes under mutex_ and then write to the pipe so that the
 * thread looks at them. Handled chunks are recorded and announced through changed_, on which
 * WaitForFrames and HangUp block. The descriptors are used without the lock, so while the thread
 * exists only it closes them; Stop joins it first.
 */
#include "PtyBoxServer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace trevok::sim {

namespace {

// "what: the system's reason", from errno.
TError Failed(TErrorKind kind, const std::string& what) {
    return {kind, what + ": " + std::generic_category().message(errno)};
}

// Without raw mode the terminal layer would echo bytes, translate CR and LF and hold input back
// until a line end, which breaks frames that end in CR LF.
TStatus MakeRaw(int fd, const std::string& what) {
    termios t{};
    if (tcgetattr(fd, &t) != 0) return Failed(TErrorKind::Open, what + ": tcgetattr");
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, B115200);
    cfsetospeed(&t, B115200);
    if (tcsetattr(fd, TCSANOW, &t) != 0) return Failed(TErrorKind::Open, what + ": tcsetattr");
    return {};
}

// Resetting to -1 makes a second close harmless, and master_ < 0 is how the rest of the class
// knows that the line is gone.
void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// The seed is fixed, so the same n gives the same bytes on every call. The top byte is taken
// because the low bits of such a generator repeat after very few steps.
std::string Noise(std::size_t n) {
    std::string s(n, '\0');
    std::uint32_t x = 0x2545F491u;
    for (auto& c : s) {
        x = x * 1664525u + 1013904223u;
        c = static_cast<char>(x >> 24);
    }
    return s;
}

// Milliseconds from now until the steady clock is next phaseMs into a second.
int MsUntilPhase(int phaseMs) {
    using namespace std::chrono;
    const auto into = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()) % 1000;
    // The added 1000 keeps the remainder from going negative: for phase 200 at 950 ms into the
    // second, 200 - 950 + 1000 gives a wait of 250 ms; exactly on the phase it gives 0.
    return static_cast<int>(((phaseMs % 1000) - into.count() + 1000) % 1000);
}

}  // namespace

PtyBoxServer::PtyBoxServer(BoxEmulator box, TFaults faults)
    : box_(std::move(box)), faults_(faults) {}

// Destroying a std::thread that is still joinable ends the program, so the thread has to be joined
// here.
PtyBoxServer::~PtyBoxServer() { Stop(); }

TStatus PtyBoxServer::Start(const std::string& linkPath) {
    // The thread stays joinable until Stop joins it, even if Run has already returned, so a
    // restart needs a Stop first.
    if (thread_.joinable()) return TError{TErrorKind::Invalid, "box server already started"};
    TStatus started = Open(linkPath);
    if (!started) Stop();
    return started;
}

TStatus PtyBoxServer::Open(const std::string& linkPath) {
    using K = TErrorKind;
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0) return Failed(K::Open, "posix_openpt");
    if (grantpt(master_) != 0) return Failed(K::Open, "grantpt");
    if (unlockpt(master_) != 0) return Failed(K::Open, "unlockpt");
    char name[128];
    if (ptsname_r(master_, name, sizeof name) != 0) return Failed(K::Open, "ptsname_r");
    slavePath_ = name;
    // With a non-blocking master a full line gives EAGAIN, and WriteAll can then wait in poll,
    // where a stop still reaches it, instead of being stuck in write.
    if (fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK) != 0)
        return Failed(K::Open, "fcntl");
    if (TStatus raw = MakeRaw(master_, "master"); !raw) return raw;

    slaveKeepAlive_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (slaveKeepAlive_ < 0) return Failed(K::Open, std::string("open ") + name);
    if (TStatus raw = MakeRaw(slaveKeepAlive_, slavePath_); !raw) return raw;

    int wake[2];
    // Both ends are non-blocking: the loops that drain the pipe end when it is empty, and Wake
    // cannot block on a full one.
    if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) return Failed(K::Open, "pipe2");
    wakeRead_ = wake[0];
    wakeWrite_ = wake[1];

    if (!linkPath.empty()) {
        struct stat st {};
        // lstat looks at the link itself. A stale link whose target is gone would look absent to
        // stat, and symlink would then fail because the name is taken.
        if (lstat(linkPath.c_str(), &st) == 0) {
            if (!S_ISLNK(st.st_mode))
                return TError{K::Create,
                              linkPath + " exists and is not a symbolic link; left alone"};
            if (unlink(linkPath.c_str()) != 0) return Failed(K::Create, "unlink " + linkPath);
        }
        if (symlink(name, linkPath.c_str()) != 0) return Failed(K::Create, "symlink " + linkPath);
        // Set only once the link has been made, so that after a failed start Stop does not touch a
        // path this server did not create.
        linkPath_ = linkPath;
    }
    {
        std::lock_guard lock(mutex_);
        // Stop leaves stopRequested_ set; unless it is cleared before the thread starts, Run would
        // return at once on a restart.
        stopRequested_ = hangUpRequested_ = hungUp_ = false;
    }
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error& e) {
        return TError{K::Open, e.what()};
    }
    return {};
}

// Also cleans up after a start that failed halfway: each step copes with what was never opened.
// The flag is set before the wake byte, so the thread finds it when it wakes.
void PtyBoxServer::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
    }
    Wake();
    if (thread_.joinable()) thread_.join();
    CloseLine();
    CloseFd(wakeRead_);
    CloseFd(wakeWrite_);
    if (!linkPath_.empty()) {
        char target[256];
        const ssize_t n = readlink(linkPath_.c_str(), target, sizeof target - 1);
        // Remove the link only while it is still ours.
        if (n >= 0 && std::string(target, static_cast<std::size_t>(n)) == slavePath_)
            unlink(linkPath_.c_str());
        linkPath_.clear();
    }
}

void PtyBoxServer::Wake() {
    if (wakeWrite_ >= 0) {
        const char c = 1;
        // The result can be ignored: if the pipe is full, the bytes already in it will wake the
        // thread.
        [[maybe_unused]] const ssize_t n = ::write(wakeWrite_, &c, 1);
    }
}

void PtyBoxServer::SetFaults(const TFaults& faults) {
    std::lock_guard lock(mutex_);
    faults_ = faults;
}

TFaults PtyBoxServer::Faults() const {
    std::lock_guard lock(mutex_);
    return faults_;
}

// With a thread running this only asks: Run closes the line, sets hungUp_ and notifies. A stop
// ends the wait too, since the thread may then leave without serving the request.
void PtyBoxServer::HangUp() {
    std::unique_lock lock(mutex_);
    if (!thread_.joinable()) {
        lock.unlock();
        CloseLine();
        lock.lock();
        hungUp_ = true;
        return;
    }
    hangUpRequested_ = true;
    lock.unlock();
    Wake();
    lock.lock();
    changed_.wait(lock, [this] { return hungUp_ || stopRequested_; });
}

bool PtyBoxServer::IsHungUp() const {
    std::lock_guard lock(mutex_);
    return hungUp_;
}

// The bytes are only queued here. The serving thread does all the writing, so they go out between
// replies and not inside one, even one split in two; after a hang-up they are dropped.
void PtyBoxServer::Inject(const std::string& bytes) {
    {
        std::lock_guard lock(mutex_);
        injected_.push_back(bytes);
    }
    Wake();
}

std::vector<TRecordedFrame> PtyBoxServer::Record() const {
    std::lock_guard lock(mutex_);
    return record_;
}

std::size_t PtyBoxServer::FrameCount() const {
    std::lock_guard lock(mutex_);
    return record_.size();
}

// frameNumber_ is left alone, so the frame numbers in TFaults go on counting across a clear, while
// WaitForFrames starts again from zero.
void PtyBoxServer::ClearRecord() {
    std::lock_guard lock(mutex_);
    record_.clear();
}

// Malformed and unanswered chunks count as well. A chunk is recorded before its reply is written,
// so the reply may still be on its way when this returns.
bool PtyBoxServer::WaitForFrames(std::size_t n, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return record_.size() >= n; });
}

void PtyBoxServer::CloseLine() {
    CloseFd(master_);
    CloseFd(slaveKeepAlive_);
}

void PtyBoxServer::Run() {
    char buffer[4096];
    for (;;) {
        std::vector<std::string> injected;
        {
            std::lock_guard lock(mutex_);
            if (stopRequested_) return;
            if (hangUpRequested_ && !hungUp_) {
                CloseLine();
                hungUp_ = true;
                changed_.notify_all();
            }
            // The queue is swapped out so that the writing happens without the lock; WriteAll
            // takes mutex_ itself and would deadlock.
            injected.swap(injected_);
        }
        if (master_ >= 0)
            for (const auto& bytes : injected) WriteAll(bytes);

        pollfd fds[2] = {{wakeRead_, POLLIN, 0}, {master_, POLLIN, 0}};
        // After a hang-up only the pipe is polled, and the thread idles until Stop.
        const nfds_t count = master_ >= 0 ? 2 : 1;
        if (poll(fds, count, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[0].revents & POLLIN)
            while (::read(wakeRead_, buffer, sizeof buffer) > 0) {
            }
        if (count < 2) continue;
        if (fds[1].revents & POLLIN) {
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            // Taken once per read, so all frames completed by the same read share one arrival
            // time.
            const auto arrival = std::chrono::steady_clock::now();
            if (n > 0) {
                assembler_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
                // HandleChunk may close the line; chunks left over from the same read are then not
                // handled.
                while (master_ >= 0) {
                    auto chunk = assembler_.Next();
                    if (!chunk) break;
                    HandleChunk(*chunk, arrival);
                }
            }
        } else if (fds[1].revents & (POLLHUP | POLLERR)) {
            // Cannot happen while we hold the slave open; do not spin if it does.
            Wait(10);
        }
    }
}

void PtyBoxServer::HandleChunk(const std::string& chunk,
                               std::chrono::steady_clock::time_point arrival) {
    TFaults faults;
    TCommandFrame reply;
    int number;
    {
        std::lock_guard lock(mutex_);
        number = ++frameNumber_;
        // A copy, so a SetFaults call during a delayed reply takes effect from the next frame on.
        faults = faults_;
        // The emulator lists what it rejects, so a list that has grown after Answer means that
        // this chunk was refused.
        const std::size_t rejectedBefore = box_.Rejected().size();
        const bool hangUp = faults.HangUpAfter > 0 && number >= faults.HangUpAfter;
        if (!hangUp) reply = box_.Answer(chunk);
        TRecordedFrame entry{chunk, arrival, true, {}};
        if (box_.Rejected().size() > rejectedBefore) {
            entry.Accepted = false;
            entry.Reason = box_.Rejected().back().Reason;
        }
        record_.push_back(std::move(entry));
        if (hangUp) {
            CloseLine();
            hungUp_ = true;
        }
        changed_.notify_all();
        if (hangUp) return;
    }
    // With SilentAfter 2, frames 1 and 2 are answered and frame 3 onwards is only recorded.
    // OnlyFrame has no say in this, as it is applied further down.
    if (faults.SilentAfter >= 0 && number > faults.SilentAfter) return;
    // Read before the next line may reset the faults, so PhaseFrame works independently of
    // OnlyFrame.
    const int phaseMs = faults.PhaseFrame == number ? faults.PhaseMs : -1;
    if (faults.OnlyFrame != 0 && faults.OnlyFrame != number) faults = TFaults{};
    Reply(std::string(reply.begin(), reply.end()), faults, phaseMs);
}

// The order matters, as each fault works on the result of the one before: a 12-byte reply with
// TruncateTo 5, DoubleReply and ExtraBytes 2 becomes 5, then 10, then 12 bytes, and a split sends
// 6 and 6.
void PtyBoxServer::Reply(std::string bytes, const TFaults& f, int phaseMs) {
    if (f.DelayMs > 0 && !Wait(f.DelayMs)) return;
    if (phaseMs >= 0 && !Wait(MsUntilPhase(phaseMs))) return;
    if (f.GarbageBytes > 0) bytes = Noise(f.GarbageBytes);
    if (f.TruncateTo >= 0 && static_cast<std::size_t>(f.TruncateTo) < bytes.size())
        bytes.resize(static_cast<std::size_t>(f.TruncateTo));
    if (f.DoubleReply) bytes += bytes;
    bytes.append(f.ExtraBytes, '0');
    if (f.SplitGapMs > 0 && bytes.size() > 1) {
        const std::size_t half = bytes.size() / 2;
        if (!WriteAll(bytes.substr(0, half)) || !Wait(f.SplitGapMs)) return;
        WriteAll(bytes.substr(half));
        return;
    }
    WriteAll(bytes);
}

bool PtyBoxServer::WriteAll(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        if (master_ < 0) return false;
        const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return false;
        // The tool is not reading: wait for room, but stay stoppable.
        pollfd fds[2] = {{wakeRead_, POLLIN, 0}, {master_, POLLOUT, 0}};
        // The time limit brings the loop round to the flag check about every 100 ms, even if no
        // wake byte comes.
        if (poll(fds, 2, 100) < 0 && errno != EINTR) return false;
        if (fds[0].revents & POLLIN) {
            char c;
            while (::read(wakeRead_, &c, 1) > 0) {
            }
        }
        std::lock_guard lock(mutex_);
        if (stopRequested_ || hangUpRequested_) return false;
    }
    return true;
}

bool PtyBoxServer::Wait(int ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stopRequested_ || hangUpRequested_) return false;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return true;
        // The cast above drops fractions, so with 4.6 ms left poll gets 4 + 1 = 5 ms and does not
        // return just short of the deadline.
        pollfd fd{wakeRead_, POLLIN, 0};
        // The wake byte stays in the pipe, so the main loop sees it too.
        if (poll(&fd, 1, static_cast<int>(left.count()) + 1) > 0) {
            std::lock_guard lock(mutex_);
            if (stopRequested_ || hangUpRequested_) return false;
            // Only an injection: let it wait, do not spin on the unread wake byte.
            char c;
            while (::read(wakeRead_, &c, 1) > 0) {
            }
        }
    }
}

}  // namespace trevok::sim
