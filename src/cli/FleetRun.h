#pragma once
// Many boxes at once: the tool runs itself once per port, all at the same time, and merges what
// the runs print, each line naming its port.
#include <cstdio>
#include <string>
#include <vector>

namespace trevok::cli {

// The arguments without any --port or --ports-from (and their values).
std::vector<std::string> WithoutPortOptions(const std::vector<std::string>& args);

// One line a box's run printed, as the merged output shows it: "PORT: line" on out; with json
// the port goes into the object ({"port": "PORT", ...}); on err "trevok-cli: PORT: message".
std::string PortLine(const std::string& port, const std::string& line, bool json, bool err);

// Runs program with args plus "--port P" for every port at once and waits for all of them.
// Returns the highest exit status of the runs (a run that could not start or was killed
// counts as 2).
int RunFleet(const std::string& program, const std::vector<std::string>& args,
             const std::vector<std::string>& ports, bool json, std::FILE* out, std::FILE* err);

}  // namespace trevok::cli
