#pragma once
// Serves a BoxEmulator on a pseudo-terminal: the tool opens the slave side as its serial
// port, a thread of ours reads frames from the master side and writes the replies.
// Faults can be injected to exercise the tool's error paths.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BoxEmulator.h"
#include "FrameAssembler.h"
#include "device/Result.h"

namespace trevok::sim {

struct TFaults {
    // Frames after the first SilentAfter get no reply; negative: always answer.
    int SilentAfter = -1;
    // Close the line (as a pulled cable) on receiving frame number HangUpAfter, unanswered; 0:
    // never.
    int HangUpAfter = 0;
    // The reply faults below hit only frame number OnlyFrame (1-based); 0: every frame.
    int OnlyFrame = 0;
    int DelayMs = 0;               // the reply waits this long
    int SplitGapMs = 0;            // > 0: the reply goes out in two halves this far apart
    bool DoubleReply = false;      // the reply twice, in one write
    std::size_t ExtraBytes = 0;    // this many filler bytes after the reply, in the same write
    std::size_t GarbageBytes = 0;  // > 0: this many bytes of noise instead of the reply
    int TruncateTo = -1;           // >= 0: only the first TruncateTo bytes of the reply
    // The reply to frame PhaseFrame (1-based; 0: none) leaves, after any delay, when the
    // steady clock is next PhaseMs milliseconds into a second. What the tool starts on that
    // reply then starts at a known point of the second; a timer that rounds its deadline to
    // share wake-ups (a coarse one) fires early or late depending on that point.
    int PhaseFrame = 0;
    int PhaseMs = 0;
};

struct TRecordedFrame {
    std::string Bytes;
    std::chrono::steady_clock::time_point Arrival;  // when the read that completed it returned
    bool Accepted = true;
    std::string Reason;  // why the box rejected it
};

class PtyBoxServer {
public:
    explicit PtyBoxServer(BoxEmulator box = BoxEmulator(), TFaults faults = {});
    ~PtyBoxServer();
    PtyBoxServer(const PtyBoxServer&) = delete;
    PtyBoxServer& operator=(const PtyBoxServer&) = delete;

    // Opens the pseudo-terminal and starts serving; with a linkPath, also publishes the
    // slave path as a symbolic link there (an existing symlink is replaced, any other file
    // is left alone and the start fails). A failure (Open for the pseudo-terminal, Create for
    // the link, Invalid when already started) says which call failed and why; nothing is left
    // open then.
    [[nodiscard]] TStatus Start(const std::string& linkPath = {});
    // Stops the thread, closes both sides and removes the link. Safe to call twice.
    void Stop();

    const std::string& SlavePath() const { return slavePath_; }
    const std::string& LinkPath() const { return linkPath_; }

    void SetFaults(const TFaults& faults);
    [[nodiscard]] TFaults Faults() const;

    // Closes the master side now, as a pulled cable would, and returns once it is closed.
    void HangUp();
    [[nodiscard]] bool IsHungUp() const;
    // Writes bytes to the tool as if the box had sent them unasked.
    void Inject(const std::string& bytes);

    [[nodiscard]] std::vector<TRecordedFrame> Record() const;
    [[nodiscard]] std::size_t FrameCount() const;
    void ClearRecord();
    // Waits until at least n frames are recorded; false on time-out (also used only to wait).
    bool WaitForFrames(std::size_t n, std::chrono::milliseconds timeout) const;

    // Runs f with the emulator under the server's lock.
    template <class F>
    auto WithBox(F&& f) {
        std::lock_guard lock(mutex_);
        return f(box_);
    }

private:
    // Start's steps; what it opened before a failure is left for Stop.
    [[nodiscard]] TStatus Open(const std::string& linkPath);
    void Run();
    void HandleChunk(const std::string& chunk, std::chrono::steady_clock::time_point arrival);
    // phaseMs >= 0: the reply leaves that many milliseconds into a second (see TFaults).
    void Reply(std::string bytes, const TFaults& faults, int phaseMs);
    // False when the line is gone; a reply that cannot go out is the box's loss, not an error.
    bool WriteAll(const std::string& bytes);
    // Sleeps up to ms; false when asked to stop (or hang up) meanwhile.
    bool Wait(int ms);
    void CloseLine();
    void Wake();

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    BoxEmulator box_;
    TFaults faults_;
    std::vector<TRecordedFrame> record_;
    std::vector<std::string> injected_;
    FrameAssembler assembler_;
    int frameNumber_ = 0;
    bool stopRequested_ = false;
    bool hangUpRequested_ = false;
    bool hungUp_ = false;

    int master_ = -1;
    int slaveKeepAlive_ = -1;  // keeps the line up while no client has the slave open
    int wakeRead_ = -1, wakeWrite_ = -1;
    std::string slavePath_;
    std::string linkPath_;
    std::thread thread_;
};

}  // namespace trevok::sim
