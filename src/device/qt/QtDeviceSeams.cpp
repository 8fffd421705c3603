#include "device/qt/QtDeviceSeams.h"

#include <chrono>
#include <thread>

#include "device/qt/SlotGuard.h"

namespace trevok {

void TSleepPause::SleepMs(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

TQtReplyTimer::TQtReplyTimer(std::function<void()> onTimeout, int intervalMs)
    : onTimeout_(std::move(onTimeout)) {
    timer_.setSingleShot(false);
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(intervalMs);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
        GuardSlot([this] {
            if (onTimeout_) onTimeout_();
        });
    });
}

}  // namespace trevok
