#pragma once
// The Qt pieces a box session runs on: the port (a serial device or a device server on the
// network, by its name), the pause between frames, the reply timer and the caller's event loop.
// The port's and the timer's slots run through the guard.
#include "device/qt/QtDeviceSeams.h"
#include "device/qt/QtPort.h"
#include "device/qt/SlotGuard.h"

namespace trevok {

struct TQtLine {
    explicit TQtLine(const TSlotGuard& guard) : port(guard), timer(guard) {}

    TQtPort port;
    TSleepPause pause;
    TQtReplyTimer timer;
    TQtEventWait wait;
};

}  // namespace trevok
