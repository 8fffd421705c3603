#include "device/qt/QtDeviceSeams.h"

#include <chrono>
#include <thread>

namespace trevok {

void TSleepPause::SleepMs(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

TQtReplyTimer::TQtReplyTimer(TSlotGuard guard, int intervalMs) : guard_(std::move(guard)) {
    timer_.setSingleShot(false);
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(intervalMs);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
        guard_.GuardSlot([this] {
            if (onTimeout_) onTimeout_();
        });
    });
}

}  // namespace trevok
