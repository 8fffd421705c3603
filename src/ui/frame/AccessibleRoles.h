#pragma once
// Roles for assistive technology where Qt's own say the wrong thing. A label that carries
// status messages (an operation's outcome, why something did not start) is a status bar,
// whose changing text a screen reader announces, not one more label; a top-level widget that
// is neither dialog nor main window (the site panel) is a window, not a filler.
class QLabel;
class QWidget;

namespace trevok::ui {

void ExposeAsStatus(QLabel& label);
void ExposeAsWindow(QWidget& window);

}  // namespace trevok::ui
