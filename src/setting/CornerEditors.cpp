/*
 * Keeps an output's corners, their edits and the diagram in step, and in shift mode moves the
 * top-right corner with the top-left. Ticking shift mode records the top-left as anchor;
 * TopLeftChange then adds each distance from it to the partner and advances it, or undoes the move
 * if the partner would leave its range.
 */
#include <cstddef>
#include <cstdint>
#include <string>

#include "setting/AlignEditors.h"

namespace trevok {

namespace {

std::int32_t& AnchorOf(TAlignSetting& s, Field topLeft) {
    ShiftAnchorPoint& a = s.ShiftAnchor[static_cast<std::size_t>(OutputOf(topLeft) - 1)];
    return IsXField(topLeft) ? a.x : a.y;
}

}  // namespace

void TAlignEditors::TopLeftChange(Field t) {
    view_.ShowBar(t, setting_.GetValue(t));
    const int n = OutputOf(t);
    if (setting_.ShiftMode[static_cast<std::size_t>(n - 1)]) {
        const Field p = PartnerOf(t);
        std::int32_t& anchor = AnchorOf(setting_, t);
        // With the anchor at 100 and the partner at 1900 of 1920, a move to 130 gives 1930 and is
        // refused, while a move to 110 gives 1910 and is taken.
        const std::int64_t target =
            std::int64_t{setting_.GetValue(p)} + (std::int64_t{setting_.GetValue(t)} - anchor);
        if (target > setting_.Maximum(p) || target < setting_.Minimum(p)) {
            // Refused: back to the anchor; the nested run redraws and sends.
            const std::int32_t a = anchor;
            // This runs the handler once more with distance 0, so the partner stays put and that
            // run ends normally.
            setting_.SetValue(t, a);
            view_.Edit(t).SetText(std::to_string(a));
            return;
        }
        setting_.SetValue(p, static_cast<std::int32_t>(target));
        anchor = setting_.GetValue(t);
    }
    view_.Edit(t).SetText(std::to_string(setting_.GetValue(t)));
    view_.RedrawDiagram();
    SendIfRealTime(t);
}

void TAlignEditors::TopRightChange(Field r) {
    view_.ShowBar(r, setting_.GetValue(r));
    view_.Edit(r).SetText(std::to_string(setting_.GetValue(r)));
    view_.RedrawDiagram();
    SendIfRealTime(r);
}

void TAlignEditors::CornerEditChange(Field f) {
    ITextField& edit = view_.Edit(f);
    std::int32_t v = ParseOrZero(edit);

    // For a maximum of 1920, 2500 becomes 1920, and so does -5, which reads as 4294967291 when
    // unsigned.
    const std::int32_t maximum = IsXField(f) ? setting_.MaxX : setting_.MaxY;
    // Unsigned on purpose: a negative number counts as too big and becomes the maximum.
    if (static_cast<std::uint32_t>(v) > static_cast<std::uint32_t>(maximum))
        edit.SetText(std::to_string(maximum));

    setting_.SetValue(f, ParseEditInteger(edit.Text()).value_or(0));
}

void TAlignEditors::ShiftModeClick(int output, bool checked) {
    if (output < 1 || output > kOutputCount) return;
    const auto i = static_cast<std::size_t>(output - 1);
    setting_.ShiftMode[i] = checked;
    if (checked)
        setting_.ShiftAnchor[i] = {setting_.GetValue(CornerField(output, 0)),
                                   setting_.GetValue(CornerField(output, 1))};
    // While shifted, the top-right follows the top-left, so its own bar and edit are locked.
    const Field rx = CornerField(output, 2);
    const Field ry = CornerField(output, 3);
    view_.SetEnabled(BarName(rx), !checked);
    view_.SetEnabled(BarName(ry), !checked);
    view_.SetEnabled(EditName(rx), !checked);
    view_.SetEnabled(EditName(ry), !checked);
}

}  // namespace trevok
