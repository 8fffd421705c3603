#pragma once
#include <cstdint>

#include "setting/AlignSetting.h"
#include "setting/EditorSeams.h"
#include "setting/Field.h"

namespace trevok {

// The behaviour behind the 22 bars, the 19 number edits, the value labels, the
// shift-mode check boxes and the real-time check box. Every change of a value,
// whoever makes it, runs through the field's ValueChanged handler installed here.
class TAlignEditors {
public:
    TAlignEditors(TAlignSetting& setting, IEditorView& view, IRealTimeLink& link);

    // Hangs the 22 ValueChanged handlers (TLX1BarChange ... LTBarChange) on the setting.
    void Install();

    // Change handler of the number edit of a corner field, WPH, WPV or LT.
    void EditChange(Field f);

    // TV1ShiftModeClick .. TV4ShiftModeClick; output is 1..4.
    void ShiftModeClick(int output, bool checked);

    // Locks (ticked) or unlocks the sixteen corner edits, WPHEdit, WPVEdit,
    // ResetBtn, ReadBtn and WriteBtn, in that order.
    void RealTimeModeClick(bool ticked);

    // True for the fields shown in an edit (corners, WPH, WPV, LT), false for the labels.
    static bool HasEdit(Field f);

private:
    void TopLeftChange(Field f);
    void TopRightChange(Field f);
    void WarpLoopChange(Field f);
    void CornerEditChange(Field f);
    void WarpPositionEditChange(Field f);
    void LoopTimeEditChange();
    // The first step of every edit handler: the edit's number, or "0" shown and 0 taken.
    static std::int32_t ParseOrZero(ITextField& edit);
    void SendIfRealTime(Field f);

    TAlignSetting& setting_;
    IEditorView& view_;
    IRealTimeLink& link_;
};

}  // namespace trevok
