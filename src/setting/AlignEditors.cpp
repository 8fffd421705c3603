/*
 * Carries a change of an alignment value between the setting, its controls and, in real-time mode,
 * the box. An edit's text is parsed, limited and passed to SetValue; if the stored value changes,
 * the handler hung by Install updates the bar and the edit or label, redraws the diagram for a
 * corner, and sends. Writing the edit there runs the edit's handler again, nested, and that ends
 * because SetValue ignores a value already stored. Install has to run before any change that
 * should be shown.
 */
#include "setting/AlignEditors.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "setting/ControlNames.h"
#include "setting/EditParsing.h"

namespace trevok {

namespace {

// Both limits equal the fields' maxima in the setting's range table and should change with them:
// with a higher limit here, a text above the maximum would stay shown whenever the maximum is
// already stored.
constexpr std::int32_t kWarpPositionEditLimit = 100;
constexpr std::int32_t kLoopTimeEditLimit = 600;

std::int32_t& AnchorOf(TAlignSetting& s, Field topLeft) {
    ShiftAnchorPoint& a = s.ShiftAnchor[static_cast<std::size_t>(OutputOf(topLeft) - 1)];
    return IsXField(topLeft) ? a.x : a.y;
}

}  // namespace

TAlignEditors::TAlignEditors(TAlignSetting& setting, IEditorView& view, IRealTimeLink& link)
    : setting_(setting), view_(view), link_(link) {}

// Hanging a handler does not run it, so the values already stored are not shown by this call. The
// lambdas keep this, so the editors must live as long as the setting can still change.
void TAlignEditors::Install() {
    for (Field f : kAllFields) {
        if (IsTopLeft(f))
            setting_.SetHandler(f, [this, f] { TopLeftChange(f); });
        else if (IsTopRight(f))
            setting_.SetHandler(f, [this, f] { TopRightChange(f); });
        else
            setting_.SetHandler(f, [this, f] { WarpLoopChange(f); });
    }
}

void TAlignEditors::EditChange(Field f) {
    if (IsCorner(f))
        CornerEditChange(f);
    else if (f == Field::WPH || f == Field::WPV)
        WarpPositionEditChange(f);
    else if (f == Field::LT)
        LoopTimeEditChange();
    // WRH, WRV and LR are shown in labels and have no edit.
}

// After a reset to "0" the nested run has already gone through the setting, so on return the
// stored value, and even the text, may differ from what the caller saw before.
std::int32_t TAlignEditors::ParseOrZero(ITextField& edit) {
    if (const auto parsed = ParseEditInteger(edit.Text())) return *parsed;
    edit.SetText("0");  // runs the edit's handler again, nested
    return 0;
}

// The handlers call this last: RealTimeSend can throw, and by then the field being sent is stored
// and shown.
void TAlignEditors::SendIfRealTime(Field f) {
    if (link_.RealTimeConditionHolds()) link_.RealTimeSend(f);
}

bool TAlignEditors::HasEdit(Field f) {
    return IsCorner(f) || f == Field::WPH || f == Field::WPV || f == Field::LT;
}

void TAlignEditors::TopLeftChange(Field t) {
    view_.ShowBar(t, setting_.GetValue(t));
    const int n = OutputOf(t);
    if (setting_.ShiftMode[static_cast<std::size_t>(n - 1)]) {
        const Field p = PartnerOf(t);
        std::int32_t& anchor = AnchorOf(setting_, t);
        // The partner moves by the distance from the anchor, not to the same value: anchor 100,
        // new left value 110 and right value 1500 give 1510. The sum is taken in 64 bits so it
        // cannot overflow before the range test.
        const std::int64_t target =
            std::int64_t{setting_.GetValue(p)} + (std::int64_t{setting_.GetValue(t)} - anchor);
        if (target > setting_.Maximum(p) || target < setting_.Minimum(p)) {
            // Refused: back to the anchor; the nested run redraws and sends.
            const std::int32_t a = anchor;
            setting_.SetValue(t, a);
            view_.Edit(t).SetText(std::to_string(a));
            return;
        }
        // The partner's own handler runs inside this call, so in real-time mode the top-right goes
        // out before the top-left. The anchor then follows, or the next move would count this
        // distance twice.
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

    const std::int32_t maximum = IsXField(f) ? setting_.MaxX : setting_.MaxY;
    // Unsigned on purpose: a negative number counts as too big and becomes the maximum.
    if (static_cast<std::uint32_t>(v) > static_cast<std::uint32_t>(maximum))
        edit.SetText(std::to_string(maximum));

    // The text is read again because a nested run may have replaced it, with the maximum or, after
    // a refused shift, with the anchor. Passing on v would store the number that was just
    // corrected.
    setting_.SetValue(f, ParseEditInteger(edit.Text()).value_or(0));
}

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
    if (v > kWarpPositionEditLimit) edit.SetText(std::to_string(kWarpPositionEditLimit));
    // A negative text is clamped to 0 by the field and stays shown if 0 is already stored.
    setting_.SetValue(f, ParseEditInteger(edit.Text()).value_or(0));
}

void TAlignEditors::LoopTimeEditChange() {
    ITextField& edit = view_.Edit(Field::LT);
    std::int32_t v = ParseOrZero(edit);
    // For 700 the nested run stores 600, and v is lowered too so that the call below changes
    // nothing.
    if (v > kLoopTimeEditLimit) {
        edit.SetText(std::to_string(kLoopTimeEditLimit));
        v = kLoopTimeEditLimit;
    }
    setting_.SetValue(Field::LT, v);
}

void TAlignEditors::ShiftModeClick(int output, bool checked) {
    if (output < 1 || output > kOutputCount) return;
    const auto i = static_cast<std::size_t>(output - 1);
    setting_.ShiftMode[i] = checked;
    // The anchor is taken at the tick, so the first shifted move is measured from where the corner
    // stands now.
    if (checked)
        setting_.ShiftAnchor[i] = {setting_.GetValue(CornerField(output, 0)),
                                   setting_.GetValue(CornerField(output, 1))};
    const Field rx = CornerField(output, 2);
    const Field ry = CornerField(output, 3);
    view_.SetEnabled(control::CornerBar(rx), !checked);
    view_.SetEnabled(control::CornerBar(ry), !checked);
    view_.SetEnabled(control::CornerEdit(rx), !checked);
    view_.SetEnabled(control::CornerEdit(ry), !checked);
}

void TAlignEditors::RealTimeModeClick(bool ticked) {
    for (std::string_view name : control::kCornerEdits) view_.SetEnabled(name, !ticked);
    for (std::string_view name : {control::WPHEdit, control::WPVEdit, control::ResetBtn,
                                  control::ReadBtn, control::WriteBtn})
        view_.SetEnabled(name, !ticked);
}

}  // namespace trevok
