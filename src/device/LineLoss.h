#pragma once
// How a serial line that went away is told, wherever it is reported (the window's error box and
// status line, trevok-cli). After a hang-up the platform's own words are about whatever call
// failed next ("Inappropriate ioctl for device", "Permission denied"), which sends people
// looking for the wrong fault; they still follow, for whoever needs them.
#include <string>

namespace trevok {

// "the device went away or hung up (Input/output error)"; without brackets when the platform
// said nothing.
std::string LostLineReason(const std::string& platformText);

// Errors that mean the device itself is gone, whatever the descriptor still shows.
bool IsLostDeviceError(int errnoValue);

}  // namespace trevok
