#pragma once
// A second, plain way to draw what a camera sees of the outputs, from the geometry alone and
// sharing no code with the emulated wall: each output's raster reaches the camera through a
// random homography of its own, the picture hangs in the raster below the top edge its
// corner values give (9/16 of the edge's length, a quarter turn clockwise), the pattern is
// sampled bilinearly a few times per camera pixel, and room light and noise are added.
// A camera's pixel gathers the light falling on all of it: unless told to point-sample,
// the pattern is smoothed over the share of a pixel each sample stands for, so that an edge
// moves a pixel's grey level smoothly and not in steps of a sample's spacing.
// Camera coordinates are OpenCV's (pixel centres on integers); raster ones the box's.
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace trevok::testwall {

// One output's top corners, as the box holds them: top-left X, Y, top-right X, Y.
using TPlainCorners = std::array<std::int32_t, 4>;
using TPlainValues = std::array<TPlainCorners, 4>;

struct TPlainWallOptions {
    cv::Size camera{1280, 720};
    std::uint64_t seed = 1;
    int outputs = 2;            // side by side in one row
    double perspective = 0.06;  // how far each raster corner strays, share of a picture's width
    double light = 150;         // grey level of a projector's white
    double ambient = 8;         // room light
    double noise = 2;           // grey levels, standard deviation
    int samples = 2;            // bilinear samples per camera pixel and axis
    bool pixelArea = true;      // each sample gathers its share of the pixel; false: points
};

class TPlainWall {
public:
    TPlainWall(const cv::Mat& pattern, cv::Size raster, TPlainWallOptions options)
        : raster_(raster), options_(options), rng_(options.seed) {
        pattern.convertTo(pattern_, CV_32F, 1.0 / 255);
        std::uniform_real_distribution<double> jitter(-1, 1);
        const double cw = options_.camera.width, ch = options_.camera.height;
        const int n = std::max(1, options_.outputs);
        const double w = cw * 0.9 / n, h = w * raster.height / raster.width;
        const double top = (ch - h) / 2 + jitter(rng_) * ch * 0.05;
        if (options_.pixelArea) {
            // Pattern pixels between two samples, as the pictures are seen at their start.
            const double spacing = pattern_.cols / (w * std::max(1, options_.samples));
            if (spacing > 1) cv::GaussianBlur(pattern_, pattern_, cv::Size(0, 0), spacing / 2);
        }
        for (int o = 0; o < n && o < 4; ++o) {
            const double left = cw * 0.05 + o * w * 0.97;
            const std::array<cv::Point2d, 4> rect{
                cv::Point2d(left, top), cv::Point2d(left + w, top), cv::Point2d(left + w, top + h),
                cv::Point2d(left, top + h)};
            std::array<cv::Point2f, 4> seen{}, from{};
            for (std::size_t k = 0; k < 4; ++k) {
                seen[k] = cv::Point2f(
                    static_cast<float>(rect[k].x + jitter(rng_) * options_.perspective * w),
                    static_cast<float>(rect[k].y + jitter(rng_) * options_.perspective * w));
            }
            from = {
                cv::Point2f(0, 0), cv::Point2f(static_cast<float>(raster.width), 0),
                cv::Point2f(static_cast<float>(raster.width), static_cast<float>(raster.height)),
                cv::Point2f(0, static_cast<float>(raster.height))};
            toCamera_[static_cast<std::size_t>(o)] =
                cv::getPerspectiveTransform(from.data(), seen.data());
        }
    }

    // Where a point of output `output`'s raster (1..4) is seen.
    cv::Point2d CameraPoint(int output, double x, double y) const {
        return Map(toCamera_.at(static_cast<std::size_t>(output - 1)), {x, y});
    }

    cv::Mat Render(const TPlainValues& values) {
        cv::Mat light = Lit(values).clone();
        cv::Mat noise(options_.camera, CV_32F);
        // cv::randn draws from OpenCV's global generator: seed it from ours, per picture.
        cv::theRNG().state = rng_();
        cv::randn(noise, 0, options_.noise);
        light += noise;
        cv::Mat out;
        light.convertTo(out, CV_8U);
        return out;
    }

private:
    // The light before noise; the last few are kept, as a camera sees the same values for
    // many pictures.
    const cv::Mat& Lit(const TPlainValues& values) {
        for (const auto& [v, lit] : lit_)
            if (v == values) return lit;
        cv::Mat light(options_.camera, CV_32F, cv::Scalar(options_.ambient));
        const int n = std::min(4, std::max(1, options_.outputs));
        for (int o = 0; o < n; ++o) Light(o, values[static_cast<std::size_t>(o)], light);
        if (lit_.size() >= 3) lit_.erase(lit_.begin());
        lit_.emplace_back(values, light);
        return lit_.back().second;
    }

    static cv::Point2d Map(const cv::Mat& h, cv::Point2d p) {
        const double w = h.at<double>(2, 0) * p.x + h.at<double>(2, 1) * p.y + h.at<double>(2, 2);
        return {(h.at<double>(0, 0) * p.x + h.at<double>(0, 1) * p.y + h.at<double>(0, 2)) / w,
                (h.at<double>(1, 0) * p.x + h.at<double>(1, 1) * p.y + h.at<double>(1, 2)) / w};
    }

    float Bilinear(double x, double y) const {
        // Pattern pixel (i, j) covers i..i+1, j..j+1: its centre is at i + 0.5.
        x -= 0.5;
        y -= 0.5;
        const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
        const auto at = [&](int xx, int yy) {
            xx = std::clamp(xx, 0, pattern_.cols - 1);
            yy = std::clamp(yy, 0, pattern_.rows - 1);
            return pattern_.at<float>(yy, xx);
        };
        const auto fx = static_cast<float>(x - x0), fy = static_cast<float>(y - y0);
        return (at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx) * (1 - fy) +
               (at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx) * fy;
    }

    void Light(int o, const TPlainCorners& v, cv::Mat& light) const {
        const cv::Point2d tl(v[0], v[1]), tr(v[2], v[3]);
        const cv::Point2d edge = tr - tl;
        if (edge.x == 0 && edge.y == 0) return;
        const cv::Point2d down(-edge.y * 9 / 16, edge.x * 9 / 16);
        const std::array<cv::Point2f, 4> quad{cv::Point2f(tl), cv::Point2f(tr),
                                              cv::Point2f(tr + down), cv::Point2f(tl + down)};
        const std::array<cv::Point2f, 4> picture{
            cv::Point2f(0, 0), cv::Point2f(static_cast<float>(pattern_.cols), 0),
            cv::Point2f(static_cast<float>(pattern_.cols), static_cast<float>(pattern_.rows)),
            cv::Point2f(0, static_cast<float>(pattern_.rows))};
        const cv::Mat toRaster = cv::getPerspectiveTransform(picture.data(), quad.data());
        const cv::Mat& toCamera = toCamera_[static_cast<std::size_t>(o)];
        const cv::Mat fromCamera = (toCamera * toRaster).inv();
        const cv::Mat cameraToRaster = toCamera.inv();
        // Only the camera pixels the picture can reach.
        double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
        for (const auto& q : quad) {
            const cv::Point2d c = Map(toCamera, q);
            x0 = std::min(x0, c.x), y0 = std::min(y0, c.y);
            x1 = std::max(x1, c.x), y1 = std::max(y1, c.y);
        }
        const int left = std::max(0, static_cast<int>(x0) - 1);
        const int right = std::min(light.cols - 1, static_cast<int>(x1) + 1);
        const int upper = std::max(0, static_cast<int>(y0) - 1);
        const int lower = std::min(light.rows - 1, static_cast<int>(y1) + 1);
        const int s = std::max(1, options_.samples);
        const double share = options_.light / (s * s);
        for (int y = upper; y <= lower; ++y) {
            auto* row = light.ptr<float>(y);
            for (int x = left; x <= right; ++x) {
                double sum = 0;
                for (int sy = 0; sy < s; ++sy) {
                    for (int sx = 0; sx < s; ++sx) {
                        const cv::Point2d c(x - 0.5 + (sx + 0.5) / s, y - 0.5 + (sy + 0.5) / s);
                        const cv::Point2d r = Map(cameraToRaster, c);
                        if (r.x < 0 || r.y < 0 || r.x > raster_.width || r.y > raster_.height)
                            continue;  // the raster cuts what hangs beyond it
                        const cv::Point2d p = Map(fromCamera, c);
                        if (p.x < 0 || p.y < 0 || p.x > pattern_.cols || p.y > pattern_.rows)
                            continue;
                        sum += Bilinear(p.x, p.y);
                    }
                }
                row[x] += static_cast<float>(sum * share);
            }
        }
    }

    cv::Mat pattern_;
    cv::Size raster_;
    TPlainWallOptions options_;
    std::mt19937_64 rng_;
    std::array<cv::Mat, 4> toCamera_;
    std::vector<std::pair<TPlainValues, cv::Mat>> lit_;
};

}  // namespace trevok::testwall
