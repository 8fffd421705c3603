#pragma once
#include <functional>

#include "device/DeviceLink.h"
#include "device/DeviceSeams.h"
#include "setting/AlignSetting.h"
#include "setting/EditorSeams.h"

namespace trevok {

// Sends each change of a value to the box at once while real-time mode is on, through the
// link's frame templates; the link's sequencer is asked to let the replies run no step.
class TRealTimeSender final : public IRealTimeLink {
public:
    TRealTimeSender(TAlignSetting& setting, TDeviceLink& link, IComPort& port, IPause& pause,
                    ISequencerView& view, std::function<bool()> realTimeModeTicked)
        : setting_(setting),
          link_(link),
          port_(port),
          pause_(pause),
          view_(view),
          realTimeModeTicked_(std::move(realTimeModeTicked)) {}

    bool RealTimeConditionHolds() override;
    void RealTimeSend(Field f) override;

private:
    TAlignSetting& setting_;
    TDeviceLink& link_;
    IComPort& port_;
    IPause& pause_;
    ISequencerView& view_;
    std::function<bool()> realTimeModeTicked_;
};

}  // namespace trevok
