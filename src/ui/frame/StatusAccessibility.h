#pragma once
// A label that carries status messages (an operation's outcome, why something did not
// start) is shown to assistive technology as a status bar, whose changing text a screen
// reader announces, and not as one more label.
class QLabel;

namespace trevok::ui {

void ExposeAsStatus(QLabel& label);

}  // namespace trevok::ui
