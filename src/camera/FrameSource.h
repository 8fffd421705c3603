#pragma once
// Where camera pictures come from. Implementations: a file replaced by rename, a V4L2
// camera, the emulated wall.
#include <opencv2/core.hpp>
#include <optional>
#include <string>

namespace trevok::camera {

class IFrameSource {
public:
    virtual ~IFrameSource() = default;
    // The next picture taken after this call; nothing when none came within timeoutMs.
    [[nodiscard]] virtual std::optional<cv::Mat> NextPicture(int timeoutMs) = 0;
    // The newest picture without waiting for a new one (for a live view), or an empty one.
    [[nodiscard]] virtual cv::Mat Latest() = 0;
};

}  // namespace trevok::camera
