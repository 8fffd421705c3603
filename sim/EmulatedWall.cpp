/*
 * Renders what a camera would see of projectors lighting a wall, given the corner values held by
 * the boxes. Construction fixes the scene: smoothed source pictures, a homography from each raster
 * to the wall, one from the wall to the camera, and lens and shading maps. Lit turns a set of
 * values into a noise-free float picture and caches it, Render adds noise and converts to 8 bits,
 * and Next delays the result by the configured latency. The camera class feeds live values into
 * Next, and the file writer replaces a picture in one step.
 */
#include "EmulatedWall.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <opencv2/imgproc.hpp>

#include "camera/PictureFiles.h"
#include "setting/QuadGeometry.h"

namespace trevok::sim {

namespace {

// Points are paired by position, so both arrays must list the corners in the same order.
cv::Mat Homography(const std::array<cv::Point2f, 4>& from, const std::array<cv::Point2f, 4>& to) {
    cv::Mat h = cv::getPerspectiveTransform(from.data(), to.data());
    return h;  // CV_64F
}

// The division by w is what makes this a perspective mapping; a point with w = 0 has no finite
// image.
cv::Point2d Apply(const cv::Mat& h, cv::Point2d p) {
    const double w = h.at<double>(2, 0) * p.x + h.at<double>(2, 1) * p.y + h.at<double>(2, 2);
    return {(h.at<double>(0, 0) * p.x + h.at<double>(0, 1) * p.y + h.at<double>(0, 2)) / w,
            (h.at<double>(1, 0) * p.x + h.at<double>(1, 1) * p.y + h.at<double>(1, 2)) / w};
}

// Picture coordinates are OpenCV's (pixel centres on integers), the box's are its pixel
// edges: the box's corner (x, y) is OpenCV's (x - 0.5, y - 0.5).
cv::Point2f Edge(double x, double y) {
    // A raster 1920 wide thus runs from -0.5 to 1919.5.
    return {static_cast<float>(x - 0.5), static_cast<float>(y - 0.5)};
}

// The picture a box shows, at the projectors' white, smoothed as the optics would: the camera
// sees it `scale` times its size, and below 1 its edges would alias onto the camera's grid.
cv::Mat Prepared(cv::Mat source, double light, double scale) {
    // The conversion assigns to the by-value header, so the caller's picture keeps its channels.
    if (source.channels() != 1) cv::cvtColor(source, source, cv::COLOR_BGR2GRAY);
    cv::Mat out;
    source.convertTo(out, CV_32F, light / 255.0);
    // The blur is measured in source pixels: a scale of 0.25 gives a sigma of 2, which is half a
    // pixel once seen by the camera.
    if (scale < 1) cv::GaussianBlur(out, out, cv::Size(0, 0), 0.5 / scale);
    return out;
}

TError EmptySource() { return {TErrorKind::Invalid, "the source picture is empty"}; }

}  // namespace

TResult<EmulatedWall> EmulatedWall::Make(cv::Mat source, cv::Size raster, TWallOptions options) {
    if (source.empty()) return EmptySource();
    return EmulatedWall(std::move(source), raster, std::move(options));
}

TResult<EmulatedWall> EmulatedWall::Make(const std::vector<cv::Mat>& sources,
                                         std::vector<TWallDisplay> displays, cv::Mat camera,
                                         TWallOptions options) {
    if (std::any_of(sources.begin(), sources.end(), [](const cv::Mat& s) { return s.empty(); }))
        return EmptySource();
    // Later code indexes sources by d.box unchecked, so this test guards it. The negative case
    // comes first because the cast would turn it into a huge number.
    for (const TWallDisplay& d : displays)
        if (d.box < 0 || static_cast<std::size_t>(d.box) >= sources.size())
            return TError{TErrorKind::Invalid, "a display shows a box without a picture"};
    return EmulatedWall(sources, std::move(displays), std::move(camera), std::move(options));
}

EmulatedWall::EmulatedWall(cv::Mat source, cv::Size raster, TWallOptions options)
    : options_(options), shownOutputs_(options.outputs) {
    // The camera sees the picture a few times smaller than the source.
    sources_.push_back(
        Prepared(source, options_.light, options_.camera.width * 0.43 / source.cols));
    // The order of draws defines the scene: eight per display, then eight for the camera. An extra
    // draw in between would change the later geometry for every seed.
    cv::RNG rng(options_.seed);
    const double cw = options_.camera.width, ch = options_.camera.height;
    const std::array<cv::Point2f, 4> rasterCorners{Edge(0, 0), Edge(raster.width, 0),
                                                   Edge(raster.width, raster.height),
                                                   Edge(0, raster.height)};
    // Projectors in a 2 x 2 arrangement (one row for two or fewer), each throwing a
    // slightly skewed quad of a bit less than half the camera's width.
    for (int o = 0; o < 4; ++o) {
        const int columns = options_.outputs <= 2 ? options_.outputs : 2;
        // The max keeps zero outputs from dividing by zero.
        const int col = o % std::max(columns, 1), row = o / std::max(columns, 1);
        const double w = cw * 0.43, h = w * raster.height / raster.width;
        // Neighbours overlap because the step is 0.98 of a width. With a camera 1000 wide and two
        // columns, w = 430 and the left edges are at 80 and 501.4, while the first quad ends at
        // 510 before the random shifts.
        const double left = cw * 0.5 - w * columns / 2.0 + col * w * 0.98 + cw * 0.01;
        const double top = ch * (options_.outputs <= 2 ? 0.25 : 0.04) + row * h * 0.98 + ch * 0.02;
        std::array<cv::Point2f, 4> wall{cv::Point2f(left, top), cv::Point2f(left + w, top),
                                        cv::Point2f(left + w, top + h), cv::Point2f(left, top + h)};
        for (auto& p : wall) {
            // Both directions shift by up to 2.5 percent of the width w, not of the height.
            p.x += static_cast<float>(rng.uniform(-0.025, 0.025) * w);
            p.y += static_cast<float>(rng.uniform(-0.025, 0.025) * w);
        }
        displays_.push_back({0, o + 1, raster, Homography(rasterCorners, wall)});
    }
    // The camera looks at the wall a little from the side and turned.
    const std::array<cv::Point2f, 4> frame{cv::Point2f(0, 0), cv::Point2f(cw, 0),
                                           cv::Point2f(cw, ch), cv::Point2f(0, ch)};
    // Each corner moves on its own by up to 2 percent of the frame, so the mapping gets some
    // perspective as well as a turn.
    std::array<cv::Point2f, 4> seen = frame;
    for (auto& p : seen) {
        p.x += static_cast<float>(rng.uniform(-0.02, 0.02) * cw);
        p.y += static_cast<float>(rng.uniform(-0.02, 0.02) * ch);
    }
    camera_ = Homography(frame, seen);
    MakeLens();
}

EmulatedWall::EmulatedWall(const std::vector<cv::Mat>& sources, std::vector<TWallDisplay> displays,
                           cv::Mat camera, TWallOptions options)
    : options_(options), displays_(std::move(displays)), camera_(std::move(camera)) {
    // Each box's picture as small as the camera sees it on its smallest display.
    std::vector<double> scale(sources.size(), 1e9);
    for (const TWallDisplay& d : displays_) {
        const cv::Mat h = camera_ * d.toWall;
        const cv::Point2d a = Apply(h, Edge(0, 0)), b = Apply(h, Edge(d.raster.width, 0));
        const auto k = static_cast<std::size_t>(d.box);
        // The length of the raster's top edge in the camera picture, per source column: a
        // 1920-wide source seen 480 pixels wide gives 0.25. The smallest value wins, so a box on
        // several displays is smoothed for the one seen smallest.
        scale[k] = std::min(scale[k], cv::norm(b - a) / sources[k].cols);
    }
    for (std::size_t k = 0; k < sources.size(); ++k)
        sources_.push_back(Prepared(sources[k], options_.light, scale[k]));
    MakeLens();
}

// Fills per-pixel tables telling where in the ideal, lens-free picture each camera pixel looks,
// and how much light it keeps. Both constructors call this last; Lit reads the tables for every
// pixel.
void EmulatedWall::MakeLens() {
    const double cw = options_.camera.width, ch = options_.camera.height;
    lensX_.create(CameraSize(), CV_32F);
    lensY_.create(CameraSize(), CV_32F);
    shade_.create(CameraSize(), CV_32F);
    const double cx = (cw - 1) / 2, cy = (ch - 1) / 2, r2max = cx * cx + cy * cy;
    for (int y = 0; y < options_.camera.height; ++y) {
        for (int x = 0; x < options_.camera.width; ++x) {
            // Squared distance from the centre, scaled to 1 in the corners. A lens value of 0.02
            // therefore looks 2 percent further out there, and a vignetting of 0.2 leaves 0.8 of
            // the light.
            const double r2 = ((x - cx) * (x - cx) + (y - cy) * (y - cy)) / r2max;
            const double f = 1 + options_.lens * r2;
            lensX_.at<float>(y, x) = static_cast<float>(cx + (x - cx) * f);
            lensY_.at<float>(y, x) = static_cast<float>(cy + (y - cy) * f);
            shade_.at<float>(y, x) = static_cast<float>(1 - options_.vignetting * r2);
        }
    }
}

cv::Point2d EmulatedWall::Undistorted(cv::Point2d ideal) const {
    // The lens map goes from the camera pixel to the ideal one; invert it by iteration.
    const double cx = (options_.camera.width - 1) / 2.0, cy = (options_.camera.height - 1) / 2.0;
    const double r2max = cx * cx + cy * cy;
    cv::Point2d p = ideal;
    // Each round divides the ideal offset by the factor at the latest guess. For a corner at
    // radius 1 and lens 0.02 the guesses go 0.9804, 0.9811 and then hardly move. With lens 0 the
    // first round already returns the ideal point.
    for (int i = 0; i < 50; ++i) {
        const double r2 = ((p.x - cx) * (p.x - cx) + (p.y - cy) * (p.y - cy)) / r2max;
        const double f = 1 + options_.lens * r2;
        p = {cx + (ideal.x - cx) / f, cy + (ideal.y - cy) / f};
    }
    return p;
}

std::optional<cv::Point2d> EmulatedWall::CameraPoint(int output, double x, double y) const {
    // The single-source constructor assigns its displays to box 0.
    return CameraPoint(0, output, x, y);
}

// Takes a point in the box's own raster coordinates through wall, camera and lens to a camera
// pixel. It gives nullopt when no display has this box and output, but does not look at
// shownOutputs_, so a dark output still gets a point.
std::optional<cv::Point2d> EmulatedWall::CameraPoint(int box, int output, double x,
                                                     double y) const {
    const auto d = std::find_if(displays_.begin(), displays_.end(), [&](const TWallDisplay& d) {
        return d.box == box && d.output == output;
    });
    if (d == displays_.end()) return std::nullopt;
    return Undistorted(Apply(camera_, Apply(d->toWall, Edge(x, y))));
}

cv::Mat EmulatedWall::Render(const TWallValues& values) {
    // One entry stands for box 0; displays of other boxes stay dark in Lit.
    return Render(std::vector<TWallValues>{values});
}

cv::Mat EmulatedWall::Next(const TWallValues& values) {
    return Next(std::vector<TWallValues>{values});
}

cv::Mat EmulatedWall::Render(const std::vector<TWallValues>& values) {
    // Lit returns a reference into its cache, and without the clone the noise would be added to
    // the cached picture and pile up.
    cv::Mat seen = Lit(values).clone();
    if (options_.noise > 0) {
        cv::Mat noise(CameraSize(), CV_32F);
        // Seeding from the frame counter gives each frame different noise, yet a run with the same
        // seed and sequence of calls repeats exactly.
        cv::RNG rng(options_.seed * 1000003ULL + ++frame_);
        rng.fill(noise, cv::RNG::NORMAL, 0.0, options_.noise);
        seen += noise;
    }
    cv::Mat out;
    seen.convertTo(out, CV_8U);  // saturates
    return out;
}

// Gives the noise-free picture for these values, from the cache when one of the last few matches.
// The key is the values alone, so a change to shownOutputs_ or to an option that affects the light
// needs lit_ emptied. The reference holds until its entry is pushed out of the cache.
const cv::Mat& EmulatedWall::Lit(const std::vector<TWallValues>& values) {
    auto same = [](const std::vector<TWallValues>& a, const std::vector<TWallValues>& b) {
        return std::equal(
            a.begin(), a.end(), b.begin(), b.end(), [](const TWallValues& x, const TWallValues& y) {
                return std::equal(x.begin(), x.end(), y.begin(), [](const auto& p, const auto& q) {
                    // These four numbers are all that the rendering reads from an output's
                    // corners.
                    return p.tlx == q.tlx && p.tly == q.tly && p.trx == q.trx && p.try_ == q.try_;
                });
            });
    };
    for (const auto& [v, lit] : lit_)
        if (same(v, values)) return lit;
    cv::Mat ideal(CameraSize(), CV_32F, cv::Scalar(0));
    cv::Mat one;
    const cv::Rect frame(cv::Point(0, 0), CameraSize());
    for (const TWallDisplay& d : displays_) {
        // Outputs count from 1, hence no equality here and the - 1 below. A box without values
        // adds no light.
        if (d.output > shownOutputs_ || static_cast<std::size_t>(d.box) >= values.size()) continue;
        const cv::Mat& source = sources_[static_cast<std::size_t>(d.box)];
        const cv::Size raster = d.raster;
        const std::array<cv::Point2f, 4> sourceCorners{
            Edge(0, 0), Edge(source.cols, 0), Edge(source.cols, source.rows), Edge(0, source.rows)};
        const TOutputCorners& v =
            values[static_cast<std::size_t>(d.box)][static_cast<std::size_t>(d.output - 1)];
        // The box's values give just the top edge and the lower corners are derived from it. When
        // no quad comes of it, this projector stays dark.
        const auto quad = QuadFromTopEdge({v.tlx, v.tly}, {v.trx, v.try_});
        if (!quad) continue;
        const std::array<cv::Point2f, 4> inRaster{Edge(quad->topLeft.x, quad->topLeft.y),
                                                  Edge(quad->topRight.x, quad->topRight.y),
                                                  Edge(quad->lowerRight.x, quad->lowerRight.y),
                                                  Edge(quad->lowerLeft.x, quad->lowerLeft.y)};
        // Despite its name this leads from the raster to the ideal camera picture, as the wall
        // mapping is already combined with the camera's.
        const cv::Mat toWall = camera_ * d.toWall;
        // From source pixels to the ideal camera picture: first into the quad within the raster,
        // then out through projector and camera.
        const cv::Mat h = toWall * Homography(sourceCorners, inRaster);
        // Only the part of the camera picture this projector lights is rendered, straight
        // through the lens from the source: one resampling, as a camera's pixels take the light
        // once (a second pass over a rendered picture would move edges by the pixels' phase).
        std::vector<cv::Point2f> picture(sourceCorners.begin(), sourceCorners.end()), seenAt;
        for (const cv::Point2f& c : picture) {
            const cv::Point2d p = Undistorted(Apply(h, cv::Point2d(c.x, c.y)));
            seenAt.emplace_back(static_cast<float>(p.x), static_cast<float>(p.y));
        }
        // The lens bows the picture's sides outwards a little beyond its corners.
        const cv::Rect roi =
            (cv::boundingRect(seenAt) + cv::Size(12, 12) - cv::Point(6, 6)) & frame;
        // The region was clipped to the frame, so an empty one means that the camera sees nothing
        // of this projector.
        if (roi.empty()) continue;
        // The raster cuts what hangs beyond it.
        const bool inside = std::all_of(inRaster.begin(), inRaster.end(), [&](cv::Point2f p) {
            return p.x >= -0.5f && p.y >= -0.5f && p.x <= raster.width - 0.5f &&
                   p.y <= raster.height - 0.5f;
        });
        // Inverted because remap asks, for each target pixel, where in the source to read.
        const cv::Mat fromCamera = h.inv();
        const cv::Mat toRaster = toWall.inv();
        const cv::Point2d mid(roi.x + roi.width / 2.0, roi.y + roi.height / 2.0);
        // How many raster pixels one camera pixel covers, measured once at the middle of the
        // region and used for all of it. The lower bound avoids a division by zero.
        const double rasterPerPixel = std::max(
            cv::norm(Apply(toRaster, mid + cv::Point2d(1, 0)) - Apply(toRaster, mid)), 1e-9);
        cv::Mat mapX(roi.size(), CV_32F), mapY(roi.size(), CV_32F), mask;
        if (!inside) mask.create(roi.size(), CV_32F);
        for (int y = 0; y < roi.height; ++y) {
            // Row pointers are moved to the region's corner, so x counts within the region while
            // the lens tables cover the full frame.
            const float* lx = lensX_.ptr<float>(y + roi.y) + roi.x;
            const float* ly = lensY_.ptr<float>(y + roi.y) + roi.x;
            float* mx = mapX.ptr<float>(y);
            float* my = mapY.ptr<float>(y);
            for (int x = 0; x < roi.width; ++x) {
                const cv::Point2d at(lx[x], ly[x]);
                const cv::Point2d src = Apply(fromCamera, at);
                mx[x] = static_cast<float>(src.x);
                my[x] = static_cast<float>(src.y);
                if (inside) continue;
                // The raster's edge shared by the pixels it halves.
                const cv::Point2d r = Apply(toRaster, at);
                // The distance to the nearest raster edge in camera pixels, plus a half: on the
                // edge the pixel keeps 0.5, half a pixel inside 1, half a pixel outside 0. With 4
                // raster pixels per camera pixel, r.x = 0.5 gives 1 / 4 + 0.5 = 0.75.
                const double in = std::min({r.x + 0.5, raster.width - 0.5 - r.x, r.y + 0.5,
                                            raster.height - 0.5 - r.y}) /
                                      rasterPerPixel +
                                  0.5;
                mask.at<float>(y, x) = static_cast<float>(std::clamp(in, 0.0, 1.0));
            }
        }
        // Points outside the source read as black, so the margin around the picture adds no light.
        cv::remap(source, one, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0));
        if (!inside) one = one.mul(mask);
        // Sums stay in float, so overlaps may exceed 255 here and are cut when Render converts to
        // 8 bits.
        ideal(roi) += one;  // projectors add their light
    }
    cv::Mat seen = ideal;
    if (options_.blur > 0) cv::GaussianBlur(seen, seen, cv::Size(0, 0), options_.blur);
    // Added before the shading, so that the vignetting dims the room's light along with the
    // projectors'.
    seen += options_.ambient;
    seen = seen.mul(shade_);
    // Dropping the oldest entry first keeps the cache at three pictures.
    if (lit_.size() >= 3) lit_.pop_front();
    lit_.emplace_back(values, seen);
    return lit_.back().second;
}

cv::Mat EmulatedWall::Next(const std::vector<TWallValues>& values) {
    // With a latency of 2 the queue holds three pictures: calls 1 to 3 return the first one, call
    // 4 the second. A change of values thus shows up two calls later.
    pending_.push_back(Render(values));
    while (pending_.size() > static_cast<std::size_t>(options_.latency) + 1) pending_.pop_front();
    return pending_.front();
}

// The argument is ignored and a picture is returned on every call. Each call moves the wall one
// frame on.
std::optional<cv::Mat> TEmulatedWallCamera::NextPicture(int) {
    latest_ = wall_.Next(live_());
    return latest_;
}

cv::Mat TEmulatedWallCamera::Latest() {
    // Renders just when there is no picture yet, so repeated calls do not advance the latency
    // queue.
    if (latest_.empty()) latest_ = wall_.Next(live_());
    return latest_;
}

bool WritePictureByRename(const std::string& path, const cv::Mat& picture) {
    // Other endings are written as PNG, including mixed case such as .Pgm.
    const bool pgm = path.size() > 4 && (path.compare(path.size() - 4, 4, ".pgm") == 0 ||
                                         path.compare(path.size() - 4, 4, ".PGM") == 0);
    std::string bytes;
    if (!camera::EncodeGreyPicture(picture, pgm ? "pgm" : "png", bytes)) return false;
    // The temporary file sits beside the target, so the rename stays within one directory and a
    // reader finds either the old picture or the new one. Two writers on the same path would share
    // this name.
    const std::string temp = path + ".part";
    {
        // The enclosing block closes the stream, which flushes it, before the rename below.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out) return false;
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        // The old picture stays in place when the rename fails; just the temporary file is cleared
        // away.
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace trevok::sim
