/*
 * Copies a setting's values out and puts them back with shift mode suspended by a scope guard,
 * which restores the mode and anchors even if a handler throws.
 */
#include "setting/FieldValues.h"

#include <cstddef>

#include "setting/AlignSetting.h"

namespace trevok {

TFieldValues SnapshotValues(const TAlignSetting& setting) {
    TFieldValues values{};
    for (Field f : kAllFields) values[static_cast<std::size_t>(ToIndex(f))] = setting.GetValue(f);
    return values;
}

TShiftModeOff::TShiftModeOff(TAlignSetting& setting) : setting_(setting), mode_(setting.ShiftMode) {
    setting_.ShiftMode = {};
}

TShiftModeOff::~TShiftModeOff() {
    setting_.ShiftMode = mode_;
    for (int n = 1; n <= kOutputCount; ++n)
        if (mode_[static_cast<std::size_t>(n - 1)])
            setting_.ShiftAnchor[static_cast<std::size_t>(n - 1)] = {
                setting_.GetValue(CornerField(n, 0)), setting_.GetValue(CornerField(n, 1))};
}

void PutBackValues(TAlignSetting& setting, const TFieldValues& values) {
    // With the coupling on, moving TLX1 from 100 to 0 while TRX1 is 50 would ask for -50 and be
    // refused.
    const TShiftModeOff shiftOff(setting);
    for (Field f : kAllFields) {
        const std::int32_t v = values[static_cast<std::size_t>(ToIndex(f))];
        if (setting.GetValue(f) != v) setting.SetValue(f, v);
    }
}

}  // namespace trevok
