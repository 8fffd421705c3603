#pragma once
#include <QWidget>

namespace trevok::ui {

// Leaves the title of a shown top-level window empty for the window manager. Qt puts the
// application name into an empty title; this undoes it on X11 and does nothing elsewhere.
void ClearNativeWindowTitle(QWidget* window);

}  // namespace trevok::ui
