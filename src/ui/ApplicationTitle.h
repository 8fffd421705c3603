#pragma once
// The program's name. The main window's own title is caption 0 of the language file;
// this heads the message boxes.
#include <QString>

namespace trevok::ui {

inline QString ApplicationTitle() { return QStringLiteral("Trevok Align Tool"); }

// The message boxes have always been headed by the name and two blanks.
inline QString MessageBoxTitle() { return ApplicationTitle() + QStringLiteral("  "); }

}  // namespace trevok::ui
