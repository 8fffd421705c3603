/*
 * Picks a path for the camera module, opens it and fetches its entry point. CameraModule runs Load
 * under call_once and keeps either the module pointer or an error text, so later calls return that
 * outcome without looking at the disk again.
 */
#include "camera/CameraModuleLoader.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <variant>

namespace trevok::camera {

namespace {

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::string ExecutableDirectory() {
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    // readlink adds no terminator, so the string is built from the returned length. The last slash
    // is kept: "/opt/bin/tool" gives "/opt/bin/".
    if (n <= 0) return {};
    std::string path(buf, static_cast<std::size_t>(n));
    return path.substr(0, path.rfind('/') + 1);
}

std::variant<ICameraModule*, std::string> Load() {
    const std::string path = CameraModulePath();
    const std::string prefix = "camera support is not available: ";
    if (!Exists(path)) return prefix + "the camera module " + path + " is missing";
    // Never unloaded: the module's code runs until the program ends.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        return prefix + "the camera module cannot be loaded (" + (why ? why : path) + ")";
    }
    auto entry = reinterpret_cast<TCameraModuleEntry>(::dlsym(handle, TREVOK_CAMERA_MODULE_ENTRY));
    ICameraModule* module = entry ? entry() : nullptr;
    if (!module) return prefix + "the camera module " + path + " is broken or of another version";
    return module;
}

}  // namespace

std::string CameraModulePath() {
    // Returned without an existence check, so a wrong setting ends as an error in Load and not as
    // a silent fallback.
    if (const char* given = std::getenv("TREVOK_CAMERA_MODULE"); given && *given) return given;
    const std::string installed = ExecutableDirectory() + TREVOK_CAMERA_MODULE_FROM_BINDIR;
    if (Exists(installed)) return installed;
#ifdef TREVOK_CAMERA_MODULE_BUILT
    if (Exists(TREVOK_CAMERA_MODULE_BUILT)) return TREVOK_CAMERA_MODULE_BUILT;
#endif
    // Nothing was found; the installed path is returned so that Load's message names it.
    return installed;
}

TResult<ICameraModule*> CameraModule() {
    static std::once_flag once;
    static std::variant<ICameraModule*, std::string> loaded;
    std::call_once(once, [] { loaded = Load(); });
    if (auto* error = std::get_if<std::string>(&loaded))
        return TError{TErrorKind::Unavailable, *error};
    return std::get<ICameraModule*>(loaded);
}

}  // namespace trevok::camera
