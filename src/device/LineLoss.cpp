/*
 * Sorts errno values into lost device or not, with one wording for it.
 */
#include "device/LineLoss.h"

#include <cerrno>

namespace trevok {

std::string LostLineText() { return "the device went away or hung up"; }

bool IsLostDeviceError(int errnoValue) {
    return errnoValue == EIO || errnoValue == ENXIO || errnoValue == ENODEV;
}

}  // namespace trevok
