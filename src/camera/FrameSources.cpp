/*
 * Chooses the kind of camera from the name's prefix alone.
 */
#include "camera/FileCamera.h"
#include "camera/MarkerCamera.h"
#include "camera/V4l2Open.h"

namespace trevok::camera {

TResult<std::unique_ptr<IFrameSource>> OpenFrameSource(const std::string& name) {
    // rfind from position 0 matches only at the start. "file:a.png" gives the path "a.png"; a bare
    // "file:" has no path and ends as Invalid.
    if (name.rfind("file:", 0) == 0 && name.size() > 5)
        return std::unique_ptr<IFrameSource>(std::make_unique<TFileCamera>(name.substr(5)));
    if (name.rfind("/dev/video", 0) == 0) return OpenV4l2Camera(name);
    return TError{TErrorKind::Invalid,
                  "unknown camera \"" + name + "\": give file:PATH or a /dev/videoN device"};
}

}  // namespace trevok::camera
