#pragma once
// The camera room as the programs see it: a module of its own (OpenCV inside), loaded when
// the camera is first asked for, so that a start which never opens a camera never loads
// OpenCV. Nothing here names an OpenCV type.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "align/AlignSeams.h"
#include "camera/SitePattern.h"
#include "device/Result.h"
#include "files/SiteFile.h"
#include "sim/WallValues.h"

namespace trevok::camera {

using sim::TPictureSize;

// An 8-bit grey picture, rows one after the other.
struct TGreyPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
    bool Empty() const { return pixels.empty(); }
};

// A pattern marker found in a picture: its own corners as detected, and the picture corner
// it gives.
struct TSeenMarker {
    int id = 0;
    std::array<align::TPoint, 4> corners;
    align::TSighting sighting;
};

// Where pictures come from: a camera, a file replaced by rename, the emulated wall.
class IPictureSource {
public:
    virtual ~IPictureSource() = default;
    // The next picture taken after this call; nothing when none came within timeoutMs.
    [[nodiscard]] virtual std::optional<TGreyPicture> NextPicture(int timeoutMs) = 0;
    // The newest picture without waiting for a new one, or an empty one.
    [[nodiscard]] virtual TGreyPicture Latest() = 0;
};

// The emulated wall: what a camera would see of the outputs for given corner values.
class IEmulatedWall {
public:
    virtual ~IEmulatedWall() = default;
    // The next camera picture (older by the wall's latency).
    [[nodiscard]] virtual TGreyPicture Next(const sim::TWallValues& values) = 0;
    // Where a point of output o's raster (1..4) is seen; nothing for another output.
    [[nodiscard]] virtual std::optional<align::TPoint> CameraPoint(int output, double x,
                                                                   double y) const = 0;
};

// The emulated wall of a site: what one camera sees of every placed output of every box, each
// box showing its own pattern (SitePattern.h).
class ISiteWall {
public:
    virtual ~ISiteWall() = default;
    // The next camera picture for every box's values, in the site's order (older by the
    // wall's latency); a box missing from values shows nothing.
    [[nodiscard]] virtual TGreyPicture Next(const std::vector<sim::TWallValues>& values) = 0;
};

using TPictureObserver = std::function<void(const TGreyPicture&, const std::vector<TSeenMarker>&)>;

class ICameraModule {
public:
    virtual ~ICameraModule() = default;
    // The test pattern (160 x 90 to 16384 x 16384) of box 0 .. 24 of a site (its position in
    // the site's list; box 0 is the one-box pattern), its markers markerShare of its shorter
    // side (SiteMarkerShare); Invalid otherwise.
    [[nodiscard]] virtual TResult<TGreyPicture> TestPattern(
        TPictureSize size, int box = 0, double markerShare = kOneBoxMarkerShare) const = 0;
    // format "png", "pgm" or "bmp"; false when it cannot be encoded.
    [[nodiscard]] virtual bool EncodePicture(const TGreyPicture& picture, const std::string& format,
                                             std::string& bytes) const = 0;
    // A picture file read as grey; nothing when it is no picture or cannot be read.
    [[nodiscard]] virtual std::optional<TGreyPicture> ReadPicture(
        const std::string& path) const = 0;
    // Written by rename, so a reader never sees half of it (PNG, or PGM by the suffix).
    [[nodiscard]] virtual bool WritePictureByRename(const std::string& path,
                                                    const TGreyPicture& picture) const = 0;

    // "file:PATH" or a V4L2 device ("/dev/videoN"); Invalid for anything else, Open when the
    // device cannot be opened, Unavailable when V4L2 cameras cannot be loaded.
    [[nodiscard]] virtual TResult<std::unique_ptr<IPictureSource>> OpenSource(
        const std::string& name) = 0;
    // source: the picture the outputs show; raster: their resolution. Invalid for an empty
    // source.
    [[nodiscard]] virtual TResult<std::unique_ptr<IEmulatedWall>> MakeWall(
        const TGreyPicture& source, TPictureSize raster, const sim::TWallOptions& options) = 0;
    // The wall as a camera: each picture asked for is rendered from what `live` gives.
    [[nodiscard]] virtual std::unique_ptr<IPictureSource> WallCamera(
        std::unique_ptr<IEmulatedWall> wall, std::function<sim::TWallValues()> live) = 0;
    // The site's wall (its displays placed from `wall` with the options' seed, their rasters
    // overshooting their places by `margin` of their size on every side), seen by a camera of
    // the options; Invalid for a site beyond the markers or placing nothing.
    [[nodiscard]] virtual TResult<std::unique_ptr<ISiteWall>> MakeSiteWall(
        const TSite& site, const sim::TWallOptions& options, double margin = 0.10) = 0;
    [[nodiscard]] virtual std::unique_ptr<IPictureSource> SiteWallCamera(
        std::unique_ptr<ISiteWall> wall, std::function<std::vector<sim::TWallValues>()> live) = 0;

    // The markers in a picture, for a pattern of the given size (nothing: the usual inset),
    // of the first `boxes` boxes of a site (1: the one-box pattern); each sighting says its box.
    [[nodiscard]] virtual std::vector<TSeenMarker> FindMarkers(const TGreyPicture& picture,
                                                               std::optional<TPictureSize> pattern,
                                                               int boxes = 1) const = 0;
    // The alignment's camera over a source; a picture identical to the one before is no new
    // picture. The observer is told every picture looked at, with what was found in it.
    [[nodiscard]] virtual std::unique_ptr<align::IMarkerCamera> MarkerCamera(
        IPictureSource& source, std::optional<TPictureSize> pattern, TPictureObserver observer,
        int boxes = 1) = 0;
};

// The module's one entry point; the number changes with this interface, so a module of
// another build is refused instead of called.
#define TREVOK_CAMERA_MODULE_ENTRY "trevok_camera_module_v4"
using TCameraModuleEntry = ICameraModule* (*)();

}  // namespace trevok::camera
