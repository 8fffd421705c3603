#pragma once
// Opens a V4L2 camera. OpenCV's video I/O, which it needs, brings in the image codecs and
// with them GDAL, poppler, HDF5 and more: within the camera module it is a module of its
// own (trevok-camera-v4l2.so), loaded when a /dev/videoN camera is opened. Elsewhere (tests,
// benchmarks) it is linked.
#include <memory>
#include <string>

#include "camera/FrameSource.h"
#include "device/Result.h"

namespace trevok::camera {

// Open when the device cannot be opened, Unavailable when the V4L2 module cannot be loaded.
[[nodiscard]] TResult<std::unique_ptr<IFrameSource>> OpenV4l2Camera(const std::string& device);

// The V4L2 module's entry point; the number changes with its signature.
#define TREVOK_CAMERA_V4L2_ENTRY "trevok_camera_v4l2_open_v2"
using TV4l2Entry = TResult<std::unique_ptr<IFrameSource>> (*)(const std::string& device);

}  // namespace trevok::camera
