#include "device/RealTimeSender.h"

namespace trevok {

namespace {
constexpr int kHoldPauseMs = 10;
constexpr int kCornerPauseMs = 60;
constexpr int kWarpLoopPauseMs = 10;
}  // namespace

bool TRealTimeSender::RealTimeConditionHolds() {
    return port_.IsOpen() && realTimeModeTicked_ && realTimeModeTicked_() &&
           !view_.IsStatusPanelVisible();
}

void TRealTimeSender::RealTimeSend(Field f) {
    // The box's answers to these frames must run no sequencer step.
    link_.SequenceStep = TLinkState::kIdleStep;
    TFrameTemplates& t = link_.Frames;
    const std::int32_t v = setting_.GetValue(f);

    if (IsCorner(f)) {
        const int n = OutputOf(f);
        if (setting_.ShiftMode[static_cast<std::size_t>(n - 1)]) {
            port_.Write(IsTopLeft(f) ? t.HoldOffFrame : t.HoldOnFrame);
            pause_.SleepMs(kHoldPauseMs);
        }
        // The index letter is already in place, written by the index selection.
        port_.Write(t.CornerWrite(CornerLetter(f), OutputLetter(n), v));
        pause_.SleepMs(kCornerPauseMs);
        return;
    }

    switch (f) {
        case Field::WRH: port_.Write(t.WarpWrite('H', 'R', v)); break;
        case Field::WRV: port_.Write(t.WarpWrite('V', 'R', v)); break;
        case Field::WPH: port_.Write(t.WarpWrite('H', 'P', v)); break;
        case Field::WPV: port_.Write(t.WarpWrite('V', 'P', v)); break;
        case Field::LR: port_.Write(t.LoopWrite('R', v)); break;
        case Field::LT: port_.Write(t.LoopWrite('T', v)); break;
        default: return;
    }
    pause_.SleepMs(kWarpLoopPauseMs);
}

}  // namespace trevok
