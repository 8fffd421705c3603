#pragma once
// How a serial line that went away is told, wherever it is reported (the window's error box and
// status line, trevok-cli). After a hang-up the platform's own words are about whatever call
// met the dead line first ("Inappropriate ioctl for device", "Input/output error", nothing at
// all), which sends people looking for the wrong fault and makes one loss read differently from
// run to run; so a lost line is told in these words alone.
#include <string>

namespace trevok {

// "the device went away or hung up".
std::string LostLineText();

// Errors that mean the device itself is gone, whatever the descriptor still shows.
bool IsLostDeviceError(int errnoValue);

}  // namespace trevok
