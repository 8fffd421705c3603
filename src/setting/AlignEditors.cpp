#include "setting/AlignEditors.h"

namespace trevok {

TAlignEditors::TAlignEditors(TAlignSetting& setting, IEditorView& view, IRealTimeLink& link)
    : setting_(setting), view_(view), link_(link) {}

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

std::int32_t TAlignEditors::ParseOrZero(ITextField& edit) {
    if (const auto parsed = ParseEditInteger(edit.Text())) return *parsed;
    edit.SetText("0");  // runs the edit's handler again, nested
    return 0;
}

void TAlignEditors::SendIfRealTime(Field f) {
    if (link_.RealTimeConditionHolds()) link_.RealTimeSend(f);
}

bool TAlignEditors::HasEdit(Field f) {
    return IsCorner(f) || f == Field::WPH || f == Field::WPV || f == Field::LT;
}

std::string TAlignEditors::BarName(Field f) { return std::string(FieldName(f)) + "Bar"; }
std::string TAlignEditors::EditName(Field f) { return std::string(FieldName(f)) + "Edit"; }
std::string TAlignEditors::LabelName(Field f) { return std::string(FieldName(f)) + "Val"; }

}  // namespace trevok
