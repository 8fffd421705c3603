/*
 * Turns a source's pictures into marker sightings for the alignment, passing over repeats of the
 * last picture within the caller's one time limit.
 */
#include "camera/MarkerCamera.h"

#include <chrono>
#include <cstring>
#include <stdexcept>

namespace trevok::camera {

namespace {

bool SamePicture(const cv::Mat& a, const cv::Mat& b) {
    // memcmp needs rows without gaps between them, so a picture with gaps counts as new.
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
        // Each wait gets only what is left: a repeat 30 ms into 100 leaves at most 70 for the
        // next.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              until - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) return std::nullopt;
        auto picture = source_.NextPicture(static_cast<int>(left));
        if (!picture) return std::nullopt;
        if (SamePicture(*picture, previous_)) continue;
        previous_ = *picture;
        const auto found = finder_.Find(*picture);
        // Also runs when no marker was found; the caller then gets a frame without sightings, not
        // nullopt.
        if (observer_) observer_(*picture, found);
        return TMarkerFinder::Sightings(found);
    }
}

}  // namespace trevok::camera
