/*
 * Carries values between the setting and the view in both directions: a changed setting is shown
 * on its bar and as text and then passed to SendIfRealTime, while typed text is capped and stored
 * in the setting. Ticking real-time mode disables the editing controls, and unticking enables
 * them.
 */
#include <string>

#include "setting/AlignEditors.h"

namespace trevok {

namespace {
constexpr std::int32_t kWarpPositionEditLimit = 100;
constexpr std::int32_t kLoopTimeEditLimit = 600;
}  // namespace

void TAlignEditors::WarpLoopChange(Field f) {
    const std::int32_t v = setting_.GetValue(f);
    view_.ShowBar(f, v);
    if (HasEdit(f))
        view_.Edit(f).SetText(std::to_string(v));
    else
        view_.ShowLabel(f, std::to_string(v));
    SendIfRealTime(f);
}

void TAlignEditors::WarpPositionEditChange(Field f) {
    ITextField& edit = view_.Edit(f);
    std::int32_t v = ParseOrZero(edit);
    // Only the text is capped here; v is not used again, because the store below parses the field
    // afresh. Typing 150 shows and stores 100, and text that does not parse stores 0.
    if (v > kWarpPositionEditLimit) edit.SetText(std::to_string(kWarpPositionEditLimit));
    // A negative text is clamped to 0 by the field and stays shown if 0 is already stored.
    setting_.SetValue(f, ParseEditInteger(edit.Text()).value_or(0));
}

void TAlignEditors::LoopTimeEditChange() {
    ITextField& edit = view_.Edit(Field::LT);
    std::int32_t v = ParseOrZero(edit);
    if (v > kLoopTimeEditLimit) {
        edit.SetText(std::to_string(kLoopTimeEditLimit));
        v = kLoopTimeEditLimit;
    }
    setting_.SetValue(Field::LT, v);
}

void TAlignEditors::RealTimeModeClick(bool ticked) {
    for (int i = 0; i < kCornerFieldCount; ++i) view_.SetEnabled(EditName(FieldAt(i)), !ticked);
    for (const char* name : {"WPHEdit", "WPVEdit", "ResetBtn", "ReadBtn", "WriteBtn"})
        view_.SetEnabled(name, !ticked);
}

}  // namespace trevok
