#include "device/BoxIdentification.h"

#include "device/OutputResolutions.h"
#include "setting/ControlNames.h"

namespace trevok {

// Outputs TV2 to TV4 in turn: the four edits, the four bars, the shift-mode box.
constinit const std::array<std::string_view, 27> kMultiOutputControls = [] {
    std::array<std::string_view, 27> names{};
    std::size_t i = 0;
    for (int n = 2; n <= kOutputCount; ++n) {
        for (int slot = 0; slot < 4; ++slot) names[i++] = control::CornerEdit(CornerField(n, slot));
        for (int slot = 0; slot < 4; ++slot) names[i++] = control::CornerBar(CornerField(n, slot));
        names[i++] = control::ShiftMode(n);
    }
    return names;
}();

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
