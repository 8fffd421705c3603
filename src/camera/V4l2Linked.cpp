#include "camera/V4l2Camera.h"
#include "camera/V4l2Open.h"

namespace trevok::camera {

std::unique_ptr<IFrameSource> OpenV4l2Camera(const std::string& device) {
    return std::make_unique<TV4l2Camera>(device);
}

}  // namespace trevok::camera

// The V4L2 module exports this, the one name it shows.
extern "C" __attribute__((visibility("default"))) std::unique_ptr<trevok::camera::IFrameSource>
trevok_camera_v4l2_open_v1(const std::string& device) {
    return trevok::camera::OpenV4l2Camera(device);
}
