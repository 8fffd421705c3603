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

#include "camera/FrameSource.h"

namespace trevok::sim {

struct TWallOptions {
    cv::Size camera{1280, 720};
    std::uint64_t seed = 1;    // projector places, camera pose and noise
    double blur = 0.7;         // Gaussian sigma in camera pixels; 0: none
    double ambient = 25;       // grey levels of room light
    double vignetting = 0.25;  // share of light lost in the picture's corners
    double noise = 2;          // grey levels (standard deviation)
    int latency = 0;           // pictures between a change and the picture showing it
    double lens = -0.04;       // radial distortion (barrel below 0)
    double light = 210;        // grey level of a projector's white
    int outputs = 4;           // projectors on the wall
};

// One output's corner values as the box holds them.
struct TOutputCorners {
    std::int32_t tlx = 0, tly = 0, trx = 1920, try_ = 0;
};
using TWallValues = std::array<TOutputCorners, 4>;

class EmulatedWall {
public:
    // source: 8-bit grey picture fed to the box; raster: the outputs' resolution.
    EmulatedWall(cv::Mat source, cv::Size raster, TWallOptions options);

    // Renders the next camera picture for these values and returns the one `latency`
    // pictures older (the first pictures repeat the oldest one there is).
    cv::Mat Next(const TWallValues& values);
    cv::Mat Render(const TWallValues& values);

    // Where a point of output o's raster (1..4, in the box's pixel coordinates) is seen.
    cv::Point2d CameraPoint(int output, double x, double y) const;
    const TWallOptions& Options() const { return options_; }
    cv::Size Raster() const { return raster_; }

private:
    cv::Point2d Undistorted(cv::Point2d p) const;

    cv::Mat source_;
    cv::Size raster_;
    TWallOptions options_;
    std::array<cv::Mat, 4> projector_;  // raster -> wall
    cv::Mat camera_;                    // wall -> camera, before the lens
    cv::Mat lensX_, lensY_;             // camera pixel -> where the lens took it from
    cv::Mat shade_;                     // vignetting factor per pixel
    std::deque<cv::Mat> pending_;
    std::uint64_t frame_ = 0;
};

// The wall as a camera: each picture asked for is rendered from the values `live` gives.
class TEmulatedWallCamera final : public camera::IFrameSource {
public:
    TEmulatedWallCamera(EmulatedWall& wall, std::function<TWallValues()> live)
        : wall_(wall), live_(std::move(live)) {}
    std::optional<cv::Mat> NextPicture(int) override;
    cv::Mat Latest() override;

private:
    EmulatedWall& wall_;
    std::function<TWallValues()> live_;
    cv::Mat latest_;
};

class BoxEmulator;
// The corners the box's outputs show now: those of the index its last corner frame addressed.
TWallValues LiveValues(const BoxEmulator& box);

// Writes a picture to path (PNG, or PGM by the name's suffix) by rename, so a reader never
// sees half of it. False when it cannot.
bool WritePictureByRename(const std::string& path, const cv::Mat& picture);

}  // namespace trevok::sim
