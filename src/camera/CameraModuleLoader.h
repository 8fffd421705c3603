#pragma once
// Finds and loads the camera module (dlopen) the first time the camera is asked for.
#include <string>

#include "camera/CameraModule.h"
#include "device/Result.h"

namespace trevok::camera {

// The module (never null), loaded on the first call; later calls give the same one. When it is
// missing, cannot be loaded or is of another build, the error (Unavailable) says which and
// where it was looked for; a failure is remembered, every call gives the same one.
[[nodiscard]] TResult<ICameraModule*> CameraModule();

// Where the module is taken from: $TREVOK_CAMERA_MODULE when set, else the installed place
// beside the programs, else the build tree's.
[[nodiscard]] std::string CameraModulePath();

}  // namespace trevok::camera
