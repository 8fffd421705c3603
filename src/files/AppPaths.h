#pragma once
// Where the program keeps its files: the language files and the remembered port (the
// "config" place) and the backups (the "data" place). One decision, asked by everyone.
#include <string>

#include "device/Result.h"

namespace trevok {

// What the decision looks at; CurrentPathEnvironment() reads it off the process.
struct TPathEnvironment {
    std::string executableDir;  // with a trailing '/'
    std::string home;           // $HOME
    std::string xdgConfigHome;  // $XDG_CONFIG_HOME, empty when unset
    std::string xdgDataHome;    // $XDG_DATA_HOME, empty when unset
};

[[nodiscard]] TPathEnvironment CurrentPathEnvironment();

// The directory of the running executable, with a trailing '/'; empty if unknown.
[[nodiscard]] std::string ExecutableDirectory();

// An installed program (a `bin` beside a `share` that holds our metainfo) keeps its files
// in the user's config directory even where it could write beside itself: root must not
// write into /usr/bin, and ~/.local/bin is no place for settings.
[[nodiscard]] bool IsInstalledLayout(const std::string& executableDir);

// True when this process may create files in dir.
[[nodiscard]] bool IsWritableDirectory(const std::string& dir);

// Beside the executable when that is no installed layout and the user may write there (a
// portable folder, the build tree); otherwise $XDG_CONFIG_HOME/trevok-align/ (by default
// ~/.config/trevok-align/). With a trailing '/'. Decides only; creates nothing.
[[nodiscard]] std::string ConfigDirectory(const TPathEnvironment& env, bool executableDirWritable,
                                          bool installedLayout);
std::string ConfigDirectory();  // for this process

// $XDG_DATA_HOME/trevok-align/ (by default ~/.local/share/trevok-align/), trailing '/'.
[[nodiscard]] std::string DataDirectory(const TPathEnvironment& env);
std::string DataDirectory();  // for this process

// Creates dir and its parents (new ones 0700); Create with the reason if it is not there after.
[[nodiscard]] TStatus EnsureDirectory(const std::string& dir);

}  // namespace trevok
