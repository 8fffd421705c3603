#pragma once
// Many boxes at once: every box's session runs on a thread of its own inside this one process
// (starting the program once per box cost more than the write itself on a small machine).
// Each box prints to streams of its own; they pass every finished line on to the shared output,
// naming its port, so lines of two boxes never mix.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "device/Result.h"

namespace trevok::cli {

// One line a box printed, as the merged output shows it: "PORT: line" on out; with json the
// port goes into the object ({"port": "PORT", ...}); on err "trevok-cli: PORT: message".
std::string PortLine(const std::string& port, const std::string& line, bool json, bool err);

// With several boxes, backup DIR keeps each box in a folder of its own below DIR, named after
// its port's path ("/dev/ttyUSB0" gives DIR/dev_ttyUSB0), so that no box's files replace
// another's. A usage error when two ports would share a folder.
[[nodiscard]] TResult<std::vector<std::string>> BoxBackupFolders(
    const std::string& dir, const std::vector<std::string>& ports);

// Runs one box on the calling thread and returns its exit status; what it prints goes to out
// and err only.
using TBoxRun = std::function<int(const std::string& port, std::FILE* out, std::FILE* err)>;

// Runs run for every port at once, each on a QThread of its own (the QCoreApplication must
// exist), and waits for all of them. While it runs, Qt's messages from a box's thread go to that
// box's err. An exception that leaves run is reported like one of main's (status 2). Returns the
// highest status; a box whose thread or streams could not be made counts as 2. names, when
// given (one for each port), name the boxes in their lines instead of the ports; JSON objects
// still carry the port.
int RunFleet(const std::vector<std::string>& ports, bool json, std::FILE* out, std::FILE* err,
             const TBoxRun& run, const std::vector<std::string>& names = {});

}  // namespace trevok::cli
