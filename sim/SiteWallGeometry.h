#pragma once
// Where the displays of a site's wall stand and what one camera sees of them, as numbers (no
// pictures, no OpenCV): each output's display placed where its `wall` rectangle says, with a
// seeded error, its raster overshooting the rectangle, and one camera looking at the whole
// wall. The emulated site wall draws its pictures over it, the engine's tests compute their
// sightings from it, and the benchmark takes its ground truth from it.
//
// Coordinates: a raster point is in the box's units with (0, 0) the raster's outer corner (a
// corner value of the box is such a point); a wall point is in the site's wall units; a
// camera point has the pixel centres on whole numbers (as pictures and the marker finder count).
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "align/AlignSeams.h"
#include "align/Homography.h"
#include "device/Result.h"
#include "files/SiteFile.h"

namespace trevok::sim {

struct TSiteWallOptions {
    std::uint64_t seed = 1;
    // The raster reaches this share of its rectangle's width (height) beyond each side.
    double margin = 0.10;
    int cameraWidth = 1920, cameraHeight = 1080;
    // Share of the camera's width or height the walls' rectangles take (whichever is tighter).
    double fill = 0.8;
    // Radial distortion of the lens, as the emulated wall's (below 0: barrel); 0: none.
    double lens = 0;
};

struct TSiteDisplay {
    int box = 0;     // position in the site's list of boxes
    int output = 1;  // 1..4
    int rasterWidth = 1920, rasterHeight = 1080;
    TWallPlace place;
    align::THomography rasterToWall;
};

class TSiteWallGeometry {
public:
    // Invalid for a site that places no output on the wall, or whose corners span no plane.
    [[nodiscard]] static TResult<TSiteWallGeometry> Make(const TSite& site,
                                                         TSiteWallOptions options = {});

    [[nodiscard]] const TSiteWallOptions& Options() const { return options_; }
    [[nodiscard]] const std::vector<TSiteDisplay>& Displays() const { return displays_; }
    // Box b's output o, or nullptr when the site places it nowhere.
    [[nodiscard]] const TSiteDisplay* Display(int box, int output) const;
    // Wall -> camera before the lens.
    [[nodiscard]] const align::THomography& WallToCamera() const { return wallToCamera_; }
    // The bounding box of every rectangle: top-left, top-right, bottom-right, bottom-left, in
    // wall units and as the camera sees them.
    [[nodiscard]] std::array<align::TPoint, 4> WallCorners() const;
    [[nodiscard]] std::array<align::TPoint, 4> WallCornersSeen() const;

    // The lens: where a point the pinhole camera would see at `ideal` is seen, and back.
    [[nodiscard]] align::TPoint Lensed(const align::TPoint& ideal) const;
    [[nodiscard]] align::TPoint Unlensed(const align::TPoint& seen) const;

    // Where point (x, y) of box b's output o raster is seen. A picture corner is such a point:
    // its values are where the source picture's (0, 0) (top-left) or (width, 0) (top-right)
    // lies in the raster. Nothing for an output the site does not place.
    [[nodiscard]] std::optional<align::TPoint> CameraPoint(int box, int output, double x,
                                                           double y) const;
    // The raster point (the corner values, unrounded) that the camera sees at `seen`.
    [[nodiscard]] std::optional<align::TPoint> RasterPoint(int box, int output,
                                                           const align::TPoint& seen) const;

private:
    TSiteWallGeometry() = default;

    TSiteWallOptions options_;
    std::vector<TSiteDisplay> displays_;
    align::THomography wallToCamera_;
    double minX_ = 0, minY_ = 0, maxX_ = 0, maxY_ = 0;
};

}  // namespace trevok::sim
