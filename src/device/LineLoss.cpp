#include "device/LineLoss.h"

#include <cerrno>

namespace trevok {

std::string LostLineReason(const std::string& platformText) {
    std::string reason = "the device went away or hung up";
    if (!platformText.empty()) reason += " (" + platformText + ")";
    return reason;
}

bool IsLostDeviceError(int errnoValue) {
    return errnoValue == EIO || errnoValue == ENXIO || errnoValue == ENODEV;
}

}  // namespace trevok
