/*
 * Turns a camera name into an opened picture source. The emulated wall is built here from a test
 * pattern and the feed; other names go to the module unchanged.
 */
#include "camera/CameraSources.h"

namespace trevok::camera {

TResult<std::unique_ptr<IPictureSource>> OpenFrameSource(ICameraModule& module,
                                                         const std::string& name,
                                                         const TWallFeed& wall) {
    if (name != kEmulatedWallName) return module.OpenSource(name);
    // A default TWallFeed has an empty `live`, so this ends the call before a pattern or wall is
    // made.
    if (!wall.live)
        return TError{TErrorKind::Invalid,
                      "the emulated wall is there only while the simulator runs"};
    // The outputs show the test pattern.
    const TResult<TGreyPicture> pattern = module.TestPattern({1920, 1080});
    if (!pattern) return pattern.Error();
    TResult<std::unique_ptr<IEmulatedWall>> made = module.MakeWall(*pattern, wall.raster, {});
    if (!made) return made.Error();
    return module.WallCamera(*std::move(made), wall.live);
}

}  // namespace trevok::camera
