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
#include <vector>

#include "camera/FrameSource.h"
#include "device/Result.h"
#include "sim/WallValues.h"

namespace trevok::sim {

// One display on the wall: which box's output it shows and where its raster lands.
struct TWallDisplay {
    int box = 0;     // position of the box in the site; its source picture
    int output = 1;  // 1..4
    cv::Size raster;
    cv::Mat toWall;  // raster pixel (the box's edges) -> wall, 3 x 3 CV_64F
};

class EmulatedWall {
public:
    // One box: source is the 8-bit grey picture fed to it, raster its outputs' resolution;
    // its projectors are placed from the options' seed. Invalid for an empty source.
    [[nodiscard]] static TResult<EmulatedWall> Make(cv::Mat source, cv::Size raster,
                                                    TWallOptions options);
    // Many boxes: sources[k] is what box k's outputs show; camera maps the wall to the camera
    // before the lens. The options' outputs count is not used. Invalid for an empty source
    // or a display of a box that has none.
    [[nodiscard]] static TResult<EmulatedWall> Make(const std::vector<cv::Mat>& sources,
                                                    std::vector<TWallDisplay> displays,
                                                    cv::Mat camera, TWallOptions options);

    // Renders the next camera picture for these values and returns the one `latency`
    // pictures older (the first pictures repeat the oldest one there is).
    [[nodiscard]] cv::Mat Next(const TWallValues& values);
    [[nodiscard]] cv::Mat Render(const TWallValues& values);
    // The same for many boxes: values[k] are box k's (a box without values shows nothing).
    [[nodiscard]] cv::Mat Next(const std::vector<TWallValues>& values);
    [[nodiscard]] cv::Mat Render(const std::vector<TWallValues>& values);

    // Where a point of output o's raster (1..4, in the box's pixel coordinates) is seen;
    // nothing for an output the wall has no display of.
    [[nodiscard]] std::optional<cv::Point2d> CameraPoint(int output, double x, double y) const;
    [[nodiscard]] std::optional<cv::Point2d> CameraPoint(int box, int output, double x,
                                                         double y) const;
    const TWallOptions& Options() const { return options_; }
    cv::Size Raster() const { return displays_.empty() ? cv::Size() : displays_.front().raster; }

private:
    EmulatedWall(cv::Mat source, cv::Size raster, TWallOptions options);
    EmulatedWall(const std::vector<cv::Mat>& sources, std::vector<TWallDisplay> displays,
                 cv::Mat camera, TWallOptions options);
    void MakeLens();
    cv::Point2d Undistorted(cv::Point2d p) const;
    cv::Size CameraSize() const { return {options_.camera.width, options_.camera.height}; }
    // The picture before noise. The last few are kept: a camera sees the same values for
    // many pictures, and drawing them is the costly part.
    const cv::Mat& Lit(const std::vector<TWallValues>& values);

    std::vector<cv::Mat> sources_;  // per box, lit and smoothed
    TWallOptions options_;
    std::vector<TWallDisplay> displays_;
    int shownOutputs_ = 4;   // one box: the projectors the options ask for
    cv::Mat camera_;         // wall -> camera, before the lens
    cv::Mat lensX_, lensY_;  // camera pixel -> where the lens took it from
    cv::Mat shade_;          // vignetting factor per pixel
    std::deque<cv::Mat> pending_;
    std::deque<std::pair<std::vector<TWallValues>, cv::Mat>> lit_;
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
