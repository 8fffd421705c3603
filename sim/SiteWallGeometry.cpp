/*
 * Models a display wall as planes and carries points between a display's raster, the wall and a
 * camera picture. Make places the displays with a seeded error, fits a homography from each raster
 * to the wall, and then one from the wall to the camera. CameraPoint chains the two and adds the
 * lens; RasterPoint undoes the same steps in the opposite order. All random values come from one
 * generator, so adding a draw to Make changes what a seed gives from there on.
 */
#include "sim/SiteWallGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "device/OutputResolutions.h"

namespace trevok::sim {

namespace {

using align::THomography;
using align::TPoint;

// A small generator of our own: the same seed gives the same wall on every library.
class TSeeded {
public:
    explicit TSeeded(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ULL + 1) {}
    double Uniform(double lo, double hi) {
        // splitmix64
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        z ^= z >> 31;
        // z >> 11 leaves 53 bits, which a double holds exactly; times 2^-53 they give a fraction
        // from 0 to just below 1.
        return lo + (hi - lo) * double(z >> 11) * 0x1.0p-53;
    }

private:
    std::uint64_t state_;
};

TResult<THomography> Through(const std::array<TPoint, 4>& from, const std::array<TPoint, 4>& to) {
    std::vector<align::TPointPair> pairs;
    for (std::size_t i = 0; i < 4; ++i) pairs.push_back({from[i], to[i]});
    // Four pairs give eight equations, as many as a homography has unknowns; three corners on one
    // line would leave it undetermined.
    const auto h = align::FitHomography(pairs);
    if (!h) return TError{TErrorKind::Invalid, "the wall's corners do not span a plane"};
    return *h;
}

}  // namespace

TResult<TSiteWallGeometry> TSiteWallGeometry::Make(const TSite& site, TSiteWallOptions options) {
    TSiteWallGeometry g;
    g.options_ = options;
    TSeeded rng(options.seed);
    bool any = false;
    for (std::size_t b = 0; b < site.boxes.size(); ++b) {
        const TSiteBox& box = site.boxes[b];
        const TResolution r = ResolutionForNumber(box.outputResolution);
        for (const auto& [output, place] : box.wall) {
            // Skipped before anything is drawn, so an empty place does not shift the errors of the
            // displays after it.
            if (place.width <= 0 || place.height <= 0) continue;
            TSiteDisplay d;
            d.box = static_cast<int>(b);
            d.output = output;
            d.rasterWidth = r.width;
            d.rasterHeight = r.height;
            d.place = place;
            const double w = place.width, h = place.height;
            // The raster overshoots its rectangle; the display stands a little off its place
            // (1 to 3 per cent of its size) and a little turned (up to 1.5 degrees), its
            // corners a little askew as a projector's keystone leaves them.
            const double m = options.margin;
            const TPoint centre{place.x + w / 2, place.y + h / 2};
            const double off = rng.Uniform(0.01, 0.03), dir = rng.Uniform(0, 2 * std::numbers::pi);
            const TPoint shift{off * w * std::cos(dir), off * h * std::sin(dir)};
            const double turn = rng.Uniform(-1.5, 1.5) * std::numbers::pi / 180;
            // With a width of 100 and a margin of 0.1, hw is 60: the raster is 120 wide and
            // reaches 10 past either side before shift and turn.
            const double hw = w * (0.5 + m), hh = h * (0.5 + m);
            const std::array<TPoint, 4> local{TPoint{-hw, -hh}, TPoint{hw, -hh}, TPoint{hw, hh},
                                              TPoint{-hw, hh}};
            std::array<TPoint, 4> onWall{};
            for (std::size_t i = 0; i < 4; ++i) {
                const TPoint p{local[i].x + rng.Uniform(-0.003, 0.003) * w,
                               local[i].y + rng.Uniform(-0.003, 0.003) * h};
                onWall[i] = {centre.x + shift.x + p.x * std::cos(turn) - p.y * std::sin(turn),
                             centre.y + shift.y + p.x * std::sin(turn) + p.y * std::cos(turn)};
            }
            // Same corner order as local, since Through pairs corners by index.
            const std::array<TPoint, 4> raster{TPoint{0, 0}, TPoint{double(r.width), 0},
                                               TPoint{double(r.width), double(r.height)},
                                               TPoint{0, double(r.height)}};
            const TResult<THomography> toWall = Through(raster, onWall);
            if (!toWall) return toWall.Error();
            d.rasterToWall = *toWall;
            g.displays_.push_back(d);
            // The bounds start at the first placed rectangle, not at 0, or a wall away from the
            // origin would be stretched to it. They follow the nominal places, without shift, turn
            // or margin.
            if (!any) {
                g.minX_ = place.x;
                g.minY_ = place.y;
                g.maxX_ = place.x + w;
                g.maxY_ = place.y + h;
                any = true;
            }
            g.minX_ = std::min(g.minX_, double(place.x));
            g.minY_ = std::min(g.minY_, double(place.y));
            g.maxX_ = std::max(g.maxX_, place.x + w);
            g.maxY_ = std::max(g.maxY_, place.y + h);
        }
    }
    if (!any) return TError{TErrorKind::Invalid, "the site places no output on the wall"};
    // The camera: the wall centred in its picture, seen a little from the side (each corner
    // of the wall up to 3 per cent of the picture off where a square-on view would put it).
    const double cw = options.cameraWidth, ch = options.cameraHeight;
    const double ww = g.maxX_ - g.minX_, wh = g.maxY_ - g.minY_;
    // The smaller ratio decides, so the wall fits both ways. A wall of 200 x 100 in 1920 x 1080
    // with fill 0.8: min(9.6, 10.8) gives s = 7.68, the wall 1536 x 768 pixels, left 191.5 and top
    // 155.5. The 0.5 is there because pixel centres are whole numbers, so the picture's edge lies
    // at -0.5.
    const double s = options.fill * std::min(cw / ww, ch / wh);
    const double left = (cw - s * ww) / 2 - 0.5, top = (ch - s * wh) / 2 - 0.5;
    std::array<TPoint, 4> seen{TPoint{left, top}, TPoint{left + s * ww, top},
                               TPoint{left + s * ww, top + s * wh}, TPoint{left, top + s * wh}};
    for (TPoint& p : seen) {
        // At fill 0.8 and 1920 wide this is up to 0.03 * 1920 * 0.2 = 11.52 pixels either way; it
        // shrinks as the wall fills the picture.
        p.x += rng.Uniform(-0.03, 0.03) * cw * (1 - options.fill);
        p.y += rng.Uniform(-0.03, 0.03) * ch * (1 - options.fill) + rng.Uniform(-0.01, 0.01) * ch;
    }
    const TResult<THomography> toCamera = Through(g.WallCorners(), seen);
    if (!toCamera) return toCamera.Error();
    g.wallToCamera_ = *toCamera;
    return g;
}

// The pointer goes into displays_, so it must not outlive this object.
const TSiteDisplay* TSiteWallGeometry::Display(int box, int output) const {
    for (const TSiteDisplay& d : displays_)
        if (d.box == box && d.output == output) return &d;
    return nullptr;
}

std::array<TPoint, 4> TSiteWallGeometry::WallCorners() const {
    return {TPoint{minX_, minY_}, TPoint{maxX_, minY_}, TPoint{maxX_, maxY_}, TPoint{minX_, maxY_}};
}

std::array<TPoint, 4> TSiteWallGeometry::WallCornersSeen() const {
    std::array<TPoint, 4> seen = WallCorners();
    for (TPoint& p : seen) p = Lensed(wallToCamera_.Apply(p));
    return seen;
}

TPoint TSiteWallGeometry::Lensed(const TPoint& ideal) const {
    if (options_.lens == 0) return ideal;
    // The emulated wall's lens: the camera pixel p shows the ideal point c + (p - c) f(p),
    // f = 1 + lens r^2 (r relative to the picture's half diagonal); p found by iteration.
    const double cx = (options_.cameraWidth - 1) / 2.0, cy = (options_.cameraHeight - 1) / 2.0;
    const double r2max = cx * cx + cy * cy;
    TPoint p = ideal;
    // Each round divides by f at the last guess. For lens -0.04 and an ideal point in the corner,
    // f is first 0.96 and p moves out to 1.042 half diagonals; there f is about 0.957, and so on.
    for (int i = 0; i < 50; ++i) {
        const double r2 = ((p.x - cx) * (p.x - cx) + (p.y - cy) * (p.y - cy)) / r2max;
        const double f = 1 + options_.lens * r2;
        p = {cx + (ideal.x - cx) / f, cy + (ideal.y - cy) / f};
    }
    return p;
}

TPoint TSiteWallGeometry::Unlensed(const TPoint& seen) const {
    if (options_.lens == 0) return seen;
    const double cx = (options_.cameraWidth - 1) / 2.0, cy = (options_.cameraHeight - 1) / 2.0;
    const double r2 =
        ((seen.x - cx) * (seen.x - cx) + (seen.y - cy) * (seen.y - cy)) / (cx * cx + cy * cy);
    // The lens formula runs in this direction, so no iteration is needed.
    const double f = 1 + options_.lens * r2;
    return {cx + (seen.x - cx) * f, cy + (seen.y - cy) * f};
}

std::optional<TPoint> TSiteWallGeometry::CameraPoint(int box, int output, double x,
                                                     double y) const {
    const TSiteDisplay* d = Display(box, output);
    if (!d) return std::nullopt;
    return Lensed(wallToCamera_.Apply(d->rasterToWall.Apply({x, y})));
}

std::optional<TPoint> TSiteWallGeometry::RasterPoint(int box, int output,
                                                     const TPoint& seen) const {
    const TSiteDisplay* d = Display(box, output);
    if (!d) return std::nullopt;
    const auto toWall = wallToCamera_.Inverse();
    const auto toRaster = d->rasterToWall.Inverse();
    if (!toWall || !toRaster) return std::nullopt;
    // The lens was applied last, so it is taken off first.
    return toRaster->Apply(toWall->Apply(Unlensed(seen)));
}

}  // namespace trevok::sim
