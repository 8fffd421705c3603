#pragma once
// Opening a camera by name, for the programs: the module's sources and the emulated wall.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "camera/CameraModule.h"

namespace trevok::camera {

// The name the emulated wall is opened by; the window lists it under its own caption.
inline constexpr std::string_view kEmulatedWallName = "emulated-wall";

// What the emulated wall shows: the corners the emulated box's outputs show now, at the
// outputs' resolution. No `live`: no emulated box runs, so there is no wall.
struct TWallFeed {
    std::function<sim::TWallValues()> live;
    TPictureSize raster{1920, 1080};
};

// kEmulatedWallName (with a feed), "file:PATH" or a V4L2 device ("/dev/videoN");
// Invalid for anything else and for the wall without a feed, Open when the device cannot be
// opened, Unavailable when V4L2 cameras cannot be loaded.
[[nodiscard]] TResult<std::unique_ptr<IPictureSource>> OpenFrameSource(ICameraModule& module,
                                                                       const std::string& name,
                                                                       const TWallFeed& wall = {});

}  // namespace trevok::camera
