#pragma once
// Finds and loads the camera module (dlopen) the first time the camera is asked for.
#include <stdexcept>
#include <string>

#include "camera/CameraModule.h"

namespace trevok::camera {

// The module is missing, cannot be loaded or is of another build; the text says which and
// where it was looked for.
class TCameraModuleError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The module, loaded on the first call; later calls give the same one. A failure is
// remembered: every call throws the same TCameraModuleError.
[[nodiscard]] ICameraModule& CameraModule();

// Where the module is taken from: $TREVOK_CAMERA_MODULE when set, else the installed place
// beside the programs, else the build tree's.
[[nodiscard]] std::string CameraModulePath();

}  // namespace trevok::camera
