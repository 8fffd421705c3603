#pragma once
// What a camera would see of the wall the emulated box's outputs are thrown onto: the source
// picture hung in each output's quad (the diagram's geometry), each output's raster through
// its projector's homography, the wall through the camera's homography and lens, then blur,
// room light, vignetting and noise. Seeded: the same options give the same pictures.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <opencv2/core.hpp>
#include <optional>
#include <string>
#include <utility>

#include "camera/FrameSource.h"
#include "sim/WallValues.h"

namespace trevok::sim {

class EmulatedWall {
public:
    // source: 8-bit grey picture fed to the box; raster: the outputs' resolution.
    EmulatedWall(cv::Mat source, cv::Size raster, TWallOptions options);

    // Renders the next camera picture for these values and returns the one `latency`
    // pictures older (the first pictures repeat the oldest one there is).
    [[nodiscard]] cv::Mat Next(const TWallValues& values);
    [[nodiscard]] cv::Mat Render(const TWallValues& values);

    // Where a point of output o's raster (1..4, in the box's pixel coordinates) is seen.
    cv::Point2d CameraPoint(int output, double x, double y) const;
    const TWallOptions& Options() const { return options_; }
    cv::Size Raster() const { return raster_; }

private:
    cv::Point2d Undistorted(cv::Point2d p) const;
    cv::Size CameraSize() const { return {options_.camera.width, options_.camera.height}; }
    // The picture before noise. The last few are kept: a camera sees the same values for
    // many pictures, and drawing them is the costly part.
    const cv::Mat& Lit(const TWallValues& values);

    cv::Mat source_;
    cv::Size raster_;
    TWallOptions options_;
    std::array<cv::Mat, 4> projector_;  // raster -> wall
    cv::Mat camera_;                    // wall -> camera, before the lens
    cv::Mat lensX_, lensY_;             // camera pixel -> where the lens took it from
    cv::Mat shade_;                     // vignetting factor per pixel
    std::deque<cv::Mat> pending_;
    std::deque<std::pair<TWallValues, cv::Mat>> lit_;
    std::uint64_t frame_ = 0;
};

// The wall as a camera: each picture asked for is rendered from the values `live` gives.
class TEmulatedWallCamera final : public camera::IFrameSource {
public:
    TEmulatedWallCamera(EmulatedWall& wall, std::function<TWallValues()> live)
        : wall_(wall), live_(std::move(live)) {}
    [[nodiscard]] std::optional<cv::Mat> NextPicture(int) override;
    [[nodiscard]] cv::Mat Latest() override;

private:
    EmulatedWall& wall_;
    std::function<TWallValues()> live_;
    cv::Mat latest_;
};

// Writes a picture to path (PNG, or PGM by the name's suffix) by rename, so a reader never
// sees half of it. False when it cannot.
[[nodiscard]] bool WritePictureByRename(const std::string& path, const cv::Mat& picture);

}  // namespace trevok::sim
