#pragma once
#include <functional>

#include "align/AlignSeams.h"
#include "setting/AlignSetting.h"

namespace trevok::align {

// Moves a corner as its bar would: SetValue, so the field's handler shows it; `moved` hears
// each field whose value changed (the camera run sends it to the box from there).
class TSettingMover final : public ICornerMover {
public:
    explicit TSettingMover(TAlignSetting& setting, std::function<void(Field)> moved = {})
        : setting_(setting), moved_(std::move(moved)) {}
    std::int32_t Value(Field f) const override { return setting_.GetValue(f); }
    std::int32_t Minimum(Field f) const override { return setting_.Minimum(f); }
    std::int32_t Maximum(Field f) const override { return setting_.Maximum(f); }
    void Move(Field f, std::int32_t value) override {
        const std::int32_t before = setting_.GetValue(f);
        setting_.SetValue(f, value);
        if (moved_ && setting_.GetValue(f) != before) moved_(f);
    }

private:
    TAlignSetting& setting_;
    std::function<void(Field)> moved_;
};

}  // namespace trevok::align
