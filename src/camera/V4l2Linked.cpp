/*
 * Hands both ways of opening a V4L2 camera, the linked C++ call and the exported C symbol, to
 * TV4l2Camera::Open.
 */
#include <string_view>

#include "camera/V4l2Camera.h"
#include "camera/V4l2Open.h"

namespace trevok::camera {

TResult<std::unique_ptr<IFrameSource>> OpenV4l2Camera(const std::string& device) {
    return TV4l2Camera::Open(device);
}

}  // namespace trevok::camera

// The V4L2 module exports this, the one name it shows.
extern "C" __attribute__((visibility("default")))
trevok::TResult<std::unique_ptr<trevok::camera::IFrameSource>>
trevok_camera_v4l2_open_v2(const std::string& device) {
    return trevok::camera::OpenV4l2Camera(device);
}

// The symbol is looked up by string at run time, so only this check catches a rename while
// building.
static_assert(std::string_view(TREVOK_CAMERA_V4L2_ENTRY) == "trevok_camera_v4l2_open_v2",
              "the entry point's name and the loader's must be the same");
