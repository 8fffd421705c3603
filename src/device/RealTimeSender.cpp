/*
 * Sends one field's current value through the link's shared frame templates, then blocks for a
 * pause that spaces out successive sends.
 */
#include "device/RealTimeSender.h"

#include "device/FieldFrames.h"

namespace trevok {

namespace {
constexpr int kHoldPauseMs = 10;
constexpr int kCornerPauseMs = 60;
constexpr int kWarpLoopPauseMs = 10;
}  // namespace

bool TRealTimeSender::RealTimeConditionHolds() {
    return port_.IsOpen() && realTimeModeTicked_ && realTimeModeTicked_() &&
           !view_.IsStatusPanelVisible() && !link_.LiveHeld();
}

void TRealTimeSender::RealTimeSend(Field f) {
    // Comes before the writes, so that the replies to them run no step of a transfer.
    link_.EnterIdleStep();
    TFrameTemplates& t = link_.State().Frames;
    const std::int32_t v = setting_.GetValue(f);

    if (IsCorner(f)) {
        if (setting_.ShiftMode[static_cast<std::size_t>(OutputOf(f) - 1)]) {
            port_.Write(IsTopLeft(f) ? t.HoldOffFrame : t.HoldOnFrame);
            pause_.SleepMs(kHoldPauseMs);
        }
        // The index letter is already in place, written by the index selection.
        port_.Write(WriteFrameFor(t, f, v));
        // A corner in shift mode thus sleeps 10 + 60 = 70 ms in all, other corners 60.
        pause_.SleepMs(kCornerPauseMs);
        return;
    }
    port_.Write(WriteFrameFor(t, f, v));
    pause_.SleepMs(kWarpLoopPauseMs);
}

}  // namespace trevok
