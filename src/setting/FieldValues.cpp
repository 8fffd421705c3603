#include "setting/FieldValues.h"

#include <cstddef>

#include "setting/AlignSetting.h"

namespace trevok {

TFieldValues SnapshotValues(const TAlignSetting& setting) {
    TFieldValues values{};
    for (Field f : kAllFields) values[static_cast<std::size_t>(ToIndex(f))] = setting.GetValue(f);
    return values;
}

void PutBackValues(TAlignSetting& setting, const TFieldValues& values) {
    const auto shift = setting.ShiftMode;
    struct Restore {
        TAlignSetting& s;
        decltype(TAlignSetting::ShiftMode) mode;
        ~Restore() {
            s.ShiftMode = mode;
            for (int n = 1; n <= kOutputCount; ++n)
                if (mode[static_cast<std::size_t>(n - 1)])
                    s.ShiftAnchor[static_cast<std::size_t>(n - 1)] = {
                        s.GetValue(CornerField(n, 0)), s.GetValue(CornerField(n, 1))};
        }
    } restore{setting, shift};
    setting.ShiftMode = {};
    for (Field f : kAllFields) {
        const std::int32_t v = values[static_cast<std::size_t>(ToIndex(f))];
        if (setting.GetValue(f) != v) setting.SetValue(f, v);
    }
}

}  // namespace trevok
