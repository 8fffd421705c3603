#pragma once
#include <string>
#include <string_view>

#include "setting/Field.h"

namespace trevok {

// A single-line edit as the editors see it. Setting the text it already shows
// does nothing; setting a different text runs its change handler at once, nested
// inside the call (as QLineEdit::setText does through textChanged).
class ITextField {
public:
    virtual ~ITextField() = default;
    virtual std::string Text() const = 0;
    virtual void SetText(const std::string& text) = 0;
};

// Enables or disables a control of the main window, named by its object name, one of
// setting/ControlNames.h. A name the window does not have is an error.
class IControlStates {
public:
    virtual ~IControlStates() = default;
    virtual void SetEnabled(std::string_view controlName, bool enabled) = 0;
};

// What the editors show and touch on the main window.
class IEditorView : public IControlStates {
public:
    // The number edit of a corner field, WPH, WPV or LT.
    virtual ITextField& Edit(Field f) = 0;
    // The value label of WRH, WRV or LR.
    virtual void ShowLabel(Field f, const std::string& text) = 0;
    // Keeps the field's scroll bar at the field's value.
    virtual void ShowBar(Field f, std::int32_t position) = 0;
    virtual void RedrawDiagram() = 0;
};

// The box side of real-time mode.
class IRealTimeLink {
public:
    virtual ~IRealTimeLink() = default;
    // Port open, RealTimeMode ticked, the wait panel hidden and no operation sending moves of
    // its own, tested in that order.
    virtual bool RealTimeConditionHolds() = 0;
    // Sends the field's frame(s) with their pauses; throws when the port write fails.
    virtual void RealTimeSend(Field f) = 0;
};

}  // namespace trevok
