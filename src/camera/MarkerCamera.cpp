#include "camera/MarkerCamera.h"

#include <chrono>
#include <cstring>
#include <stdexcept>

#include "camera/FileCamera.h"
#include "camera/V4l2Camera.h"

namespace trevok::camera {

namespace {

bool SamePicture(const cv::Mat& a, const cv::Mat& b) {
    if (a.size() != b.size() || a.type() != b.type() || !a.isContinuous() || !b.isContinuous())
        return false;
    return std::memcmp(a.data, b.data, a.total() * a.elemSize()) == 0;
}

}  // namespace

TMarkerCamera::TMarkerCamera(IFrameSource& source, TMarkerFinder finder)
    : source_(source), finder_(finder) {}

std::optional<align::TCameraFrame> TMarkerCamera::NextFrame(int timeoutMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              until - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) return std::nullopt;
        auto picture = source_.NextPicture(static_cast<int>(left));
        if (!picture) return std::nullopt;
        if (SamePicture(*picture, previous_)) continue;
        previous_ = *picture;
        const auto found = finder_.Find(*picture);
        if (observer_) observer_(*picture, found);
        return TMarkerFinder::Sightings(found);
    }
}

std::unique_ptr<IFrameSource> OpenFrameSource(const std::string& name) {
    if (name.rfind("file:", 0) == 0 && name.size() > 5)
        return std::make_unique<TFileCamera>(name.substr(5));
    if (name.rfind("/dev/video", 0) == 0) return std::make_unique<TV4l2Camera>(name);
    throw std::invalid_argument("unknown camera \"" + name +
                                "\": give file:PATH or a /dev/videoN device");
}

}  // namespace trevok::camera
