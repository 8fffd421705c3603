#pragma once
// The real pause and reply timer behind the device link's seams.
#include <QEventLoop>
#include <QTimer>
#include <functional>

#include "device/DeviceSeams.h"
#include "device/qt/SlotGuard.h"

namespace trevok {

// Blocks the calling (GUI) thread, as the pauses between frames require.
class TSleepPause final : public IPause {
public:
    void SleepMs(int ms) override;
};

// Timer1: repeating, kReplyTimeoutMs; the handler runs through the timer's guard on the timer's
// thread, so it needs no guard of its own. Precise: a coarse timer may fire up to 5 % early,
// cutting off a box that answers in time.
class TQtReplyTimer final : public INotifyingReplyTimer {
public:
    static constexpr int kIntervalMs = kReplyTimeoutMs;

    explicit TQtReplyTimer(TSlotGuard guard = TSlotGuard(), int intervalMs = kIntervalMs);
    void SetTimeoutHandler(std::function<void()> onTimeout) override {
        onTimeout_ = std::move(onTimeout);
    }

    void Start() override { timer_.start(); }  // restarts the count when running
    void Stop() override { timer_.stop(); }
    bool IsActive() const override { return timer_.isActive(); }

private:
    TSlotGuard guard_;
    QTimer timer_;
    std::function<void()> onTimeout_;
};

// A nested event loop of the calling thread: the waits of trevok-cli and of each box of a site.
class TQtEventWait final : public IEventWait {
public:
    bool Wait(int idleMs) override;
    void Wake() override;

private:
    QEventLoop* loop_ = nullptr;
};

}  // namespace trevok
