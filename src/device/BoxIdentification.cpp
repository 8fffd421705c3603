#include "device/BoxIdentification.h"

#include "device/OutputResolutions.h"

namespace trevok {

const std::array<std::string_view, 27> kMultiOutputControls = {
    "TLX2Edit", "TLY2Edit",     "TRX2Edit", "TRY2Edit",     "TLX2Bar",  "TLY2Bar",      "TRX2Bar",
    "TRY2Bar",  "TV2ShiftMode", "TLX3Edit", "TLY3Edit",     "TRX3Edit", "TRY3Edit",     "TLX3Bar",
    "TLY3Bar",  "TRX3Bar",      "TRY3Bar",  "TV3ShiftMode", "TLX4Edit", "TLY4Edit",     "TRX4Edit",
    "TRY4Edit", "TLX4Bar",      "TLY4Bar",  "TRX4Bar",      "TRY4Bar",  "TV4ShiftMode",
};

void TBoxIdentification::ApplyOutputMode(std::int32_t number) {
    const TResolution r = ResolutionForNumber(number);
    // Disabled outputs get the new maxima too, so their stored values stay in range.
    for (int n = 1; n <= kOutputCount; ++n) {
        for (int slot = 0; slot < 4; ++slot) {
            const Field f = CornerField(n, slot);
            setting_.SetMaximum(f, IsXField(f) ? r.width : r.height);
        }
    }
    setting_.MaxX = setting_.Maximum(Field::TLX1);
    setting_.MaxY = setting_.Maximum(Field::TLY1);
}

void TBoxIdentification::ApplyModel(std::int32_t number) {
    const bool allOutputs = number != kSingleOutputModelNumber;
    for (std::string_view name : kMultiOutputControls) controls_.SetEnabled(name, allOutputs);
    link_.SingleOutputModel = !allOutputs;
}

}  // namespace trevok
