/*
 * Backs the device link's waiting with real time: a blocking sleep, a repeating timer whose
 * handler runs through a guard, and a nested event loop ended by Wake() or an idle limit.
 */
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

bool TQtEventWait::Wait(int idleMs) {
    bool expired = false;
    QEventLoop loop;
    QTimer idle;
    // A handler run by this loop may call Wait() again, so the outer loop is put back afterwards
    // and Wake() ends only the innermost.
    QEventLoop* outer = loop_;
    loop_ = &loop;
    if (idleMs > 0) {
        idle.setSingleShot(true);
        idle.setTimerType(Qt::PreciseTimer);  // a coarse one may give up 5 % early
        QObject::connect(&idle, &QTimer::timeout, &loop, [&expired, &loop] {
            expired = true;
            loop.quit();
        });
        idle.start(idleMs);
    }
    loop.exec();
    loop_ = outer;
    return expired;
}

void TQtEventWait::Wake() {
    if (loop_) loop_->quit();
}

}  // namespace trevok
