/*
 * Picks the folders for settings and data from the executable's place and the environment, and
 * creates a folder on request. The overloads without arguments read the process through
 * CurrentPathEnvironment and hand the values to the overloads that decide. Choosing a folder does
 * not create it; that takes a call of EnsureDirectory.
 */
#include "files/AppPaths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace trevok {

namespace {

constexpr const char* kAppFolder = "trevok-align/";

std::string WithSlash(std::string dir) {
    // An empty dir stays empty, since a slash added to it would name the root.
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// The XDG rule: a base directory that is unset, empty or relative is ignored.
std::string XdgBase(const std::string& value, const std::string& home, const char* fallback) {
    if (!value.empty() && value.front() == '/') return WithSlash(value);
    // Without a home the fallback hangs off the root: ".config/" becomes "/.config/".
    return WithSlash(home.empty() ? "/" : home) + fallback;
}

}  // namespace

std::string ExecutableDirectory() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || !exe.has_parent_path()) return {};
    return WithSlash(exe.parent_path().string());
}

TPathEnvironment CurrentPathEnvironment() {
    return {ExecutableDirectory(), Env("HOME"), Env("XDG_CONFIG_HOME"), Env("XDG_DATA_HOME")};
}

bool IsInstalledLayout(const std::string& executableDir) {
    if (executableDir.empty()) return false;
    std::string dir = executableDir;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    // The trailing slashes had to go because filename() of "/usr/bin/" is empty. "/usr/bin" gives
    // "bin", and the metainfo is then looked for under "/usr/share".
    const fs::path bin(dir);
    if (bin.filename() != "bin") return false;
    std::error_code ec;
    return fs::exists(bin.parent_path() / "share/metainfo/com.trevok.AlignTool.metainfo.xml", ec);
}

bool IsWritableDirectory(const std::string& dir) {
    return !dir.empty() && access(dir.c_str(), W_OK | X_OK) == 0;
}

std::string ConfigDirectory(const TPathEnvironment& env, bool executableDirWritable,
                            bool installedLayout) {
    // An unknown executable directory is empty and falls through to the XDG place.
    if (!env.executableDir.empty() && executableDirWritable && !installedLayout)
        return WithSlash(env.executableDir);
    return XdgBase(env.xdgConfigHome, env.home, ".config/") + kAppFolder;
}

std::string ConfigDirectory() {
    const TPathEnvironment env = CurrentPathEnvironment();
    return ConfigDirectory(env, IsWritableDirectory(env.executableDir),
                           IsInstalledLayout(env.executableDir));
}

std::string DataDirectory(const TPathEnvironment& env) {
    return XdgBase(env.xdgDataHome, env.home, ".local/share/") + kAppFolder;
}

std::string DataDirectory() { return DataDirectory(CurrentPathEnvironment()); }

TStatus EnsureDirectory(const std::string& dir) {
    std::string path;
    // Runs one past the end so that a last component without a slash is made too: "/a/b" gives ""
    // (skipped), "/a", then "/a/b".
    for (std::size_t at = 0; at <= dir.size(); ++at) {
        if (at < dir.size() && dir[at] != '/') continue;
        path = dir.substr(0, at);
        if (path.empty()) continue;
        if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
            return TError{TErrorKind::Create, "Cannot create folder " + path + ": " +
                                                  std::generic_category().message(errno)};
    }
    // mkdir says EEXIST of a plain file as well, so the result is checked here. An empty dir makes
    // nothing above and fails at this point.
    struct stat st {};
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return TError{TErrorKind::Create, "Cannot create folder " + dir + ": it is not a folder"};
    return {};
}

}  // namespace trevok
