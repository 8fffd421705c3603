#pragma once
#include "align/AlignSeams.h"
#include "setting/AlignSetting.h"

namespace trevok::align {

// Moves a corner as its bar would: SetValue, so the field's handler shows it and, in real
// time, sends it.
class TSettingMover final : public ICornerMover {
public:
    explicit TSettingMover(TAlignSetting& setting) : setting_(setting) {}
    std::int32_t Value(Field f) const override { return setting_.GetValue(f); }
    std::int32_t Minimum(Field f) const override { return setting_.Minimum(f); }
    std::int32_t Maximum(Field f) const override { return setting_.Maximum(f); }
    void Move(Field f, std::int32_t value) override { setting_.SetValue(f, value); }

private:
    TAlignSetting& setting_;
};

}  // namespace trevok::align
