#pragma once
#include <array>
#include <cstdint>

#include "setting/Field.h"

namespace trevok {

class TAlignSetting;

// The 22 values of a setting, in canonical field order.
using TFieldValues = std::array<std::int32_t, kFieldCount>;

[[nodiscard]] TFieldValues SnapshotValues(const TAlignSetting& setting);

// Puts exactly these values back into the setting (as far as their ranges allow), whatever
// the shift mode: shift mode is a way of editing, so its coupling is left out while the values
// go back, and each shifted output is anchored at its new top-left afterwards. Each value that
// changes goes through SetValue once, in field order, so its handler runs (and a real-time send
// goes out) as for a bar move.
void PutBackValues(TAlignSetting& setting, const TFieldValues& values);

// Shift mode off while it lives, as it was afterwards, each shifted output anchored at its
// top-left as it is then.
class TShiftModeOff {
public:
    explicit TShiftModeOff(TAlignSetting& setting);
    ~TShiftModeOff();
    TShiftModeOff(const TShiftModeOff&) = delete;
    TShiftModeOff& operator=(const TShiftModeOff&) = delete;

private:
    TAlignSetting& setting_;
    std::array<bool, kOutputCount> mode_;
};

}  // namespace trevok
