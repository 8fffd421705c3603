#pragma once
// Puts a device link at a sequence step without the replies that would lead there, for tests
// of what a single step does. The program itself moves the step only through the sequencer.
#include <cstdint>

#include "device/DeviceLink.h"

namespace trevok {

struct TStepFixture {
    static void PlaceAt(TDeviceLink& link, std::int32_t step) { link.sequencer_.step_ = step; }
};

}  // namespace trevok
