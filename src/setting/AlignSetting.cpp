/*
 * Holds the ranges and values of the alignment fields and tells a field's handler when its value
 * changes. SetValue, SetMaximum and ResetValues notify from inside the call, after storing, so a
 * handler reads the new value and may set other fields itself.
 */
#include "setting/AlignSetting.h"

#include <algorithm>

namespace trevok {

namespace {

struct FixedRange {
    std::int32_t min, max, start;
};

// Ranges and start values of the six fields after the corners.
constexpr std::array<FixedRange, 6> kTail = {{
    {25, 200, 100},  // WRH
    {25, 200, 100},  // WRV
    {0, 100, 50},    // WPH
    {0, 100, 50},    // WPV
    {0, 5, 0},       // LR
    {0, 600, 0},     // LT
}};

}  // namespace

// The table starts at the first field after the corners and must keep the enum's order: LT has
// index 21, so it reads entry 21 - 16 = 5.
std::int32_t TAlignSetting::StartValue(Field f) {
    if (IsCorner(f)) return (IsTopRight(f) && IsXField(f)) ? kStartMaxX : 0;
    return kTail[static_cast<std::size_t>(ToIndex(f) - kCornerFieldCount)].start;
}

TAlignSetting::TAlignSetting() {
    for (Field f : kAllFields) {
        const std::size_t i = Idx(f);
        if (IsCorner(f)) {
            min_[i] = 0;
            max_[i] = IsXField(f) ? kStartMaxX : kStartMaxY;
        } else {
            const FixedRange& r = kTail[i - kCornerFieldCount];
            min_[i] = r.min;
            max_[i] = r.max;
        }
        value_[i] = StartValue(f);
    }
}

void TAlignSetting::SetValue(Field f, std::int32_t v) {
    const std::size_t i = Idx(f);
    // Clamping comes before the comparison, so asking for 2000 when 1920 is both stored and the
    // maximum notifies nobody.
    v = std::clamp(v, min_[i], max_[i]);
    if (v == value_[i]) return;
    value_[i] = v;
    if (handler_[i]) handler_[i]();
}

void TAlignSetting::SetMaximum(Field f, std::int32_t maximum) {
    const std::size_t i = Idx(f);
    // Never below the minimum, since std::clamp in SetValue needs an ordered range. MaxX and MaxY
    // are separate and stay as they are.
    max_[i] = std::max(maximum, min_[i]);
    if (maximumObserver_) maximumObserver_(f);
    if (value_[i] > max_[i]) {
        value_[i] = max_[i];
        if (handler_[i]) handler_[i]();
    }
}

void TAlignSetting::ResetValues() {
    // Top-left goes first: in shift mode its handler may carry the top-right along, and the later
    // calls then overwrite that.
    for (int n = 1; n <= kOutputCount; ++n) {
        SetValue(CornerField(n, 0), 0);
        SetValue(CornerField(n, 1), 0);
        SetValue(CornerField(n, 3), 0);
        SetValue(CornerField(n, 2), MaxX);
    }
    SetValue(Field::WRH, 100);
    SetValue(Field::WRV, 100);
    SetValue(Field::WPH, 50);
    SetValue(Field::WPV, 50);
    SetValue(Field::LT, 0);
    SetValue(Field::LR, 0);
}

}  // namespace trevok
