#pragma once
// The alignment's camera: pictures from a source, the pattern's picture corners found in
// each. A picture identical to the one before is no new picture (a frozen camera).
#include <functional>
#include <memory>
#include <vector>

#include "align/AlignSeams.h"
#include "camera/FrameSource.h"
#include "camera/MarkerFinder.h"
#include "device/Result.h"

namespace trevok::camera {

class TMarkerCamera final : public align::IMarkerCamera {
public:
    using PictureObserver = std::function<void(const cv::Mat&, const std::vector<TFoundMarker>&)>;

    explicit TMarkerCamera(IFrameSource& source, TMarkerFinder finder = TMarkerFinder());

    [[nodiscard]] std::optional<align::TCameraFrame> NextFrame(int timeoutMs) override;
    // Told every picture the loop looks at, with what was found in it.
    void SetPictureObserver(PictureObserver observer) { observer_ = std::move(observer); }

private:
    IFrameSource& source_;
    TMarkerFinder finder_;
    cv::Mat previous_;
    PictureObserver observer_;
};

// Opens "file:PATH" or a V4L2 device ("/dev/videoN"); Invalid for anything else, Open when
// the device cannot be opened, Unavailable when V4L2 cameras cannot be loaded.
[[nodiscard]] TResult<std::unique_ptr<IFrameSource>> OpenFrameSource(const std::string& name);

}  // namespace trevok::camera
