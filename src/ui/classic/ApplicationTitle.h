#pragma once
// The program's name, in one place. The main window's own title is caption 0 of the
// language file; this heads the message boxes and names the setting files.
#include <QString>

namespace trevok::ui {

inline QString ApplicationTitle() { return QStringLiteral("Trevok Align Tool"); }

// The message boxes have always been headed by the name and two blanks.
inline QString MessageBoxTitle() { return ApplicationTitle() + QStringLiteral("  "); }

// The file dialogs' filter. Both cases: files named on other systems often carry a
// lower-case suffix.
inline QString SettingFileFilter() {
    return ApplicationTitle() + QStringLiteral(" File (*.QLX *.qlx)");
}

}  // namespace trevok::ui
