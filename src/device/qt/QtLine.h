#pragma once
// The Qt pieces a box session runs on: the serial port, the pause between frames, the reply
// timer and the caller's event loop. The port's and the timer's slots run through the guard.
#include "device/qt/QtComPort.h"
#include "device/qt/QtDeviceSeams.h"
#include "device/qt/SlotGuard.h"

namespace trevok {

struct TQtLine {
    explicit TQtLine(const TSlotGuard& guard) : port(guard), timer(guard) {}

    TQtComPort port;
    TSleepPause pause;
    TQtReplyTimer timer;
    TQtEventWait wait;
};

}  // namespace trevok
