#pragma once
#include <optional>
#include <string>
#include <vector>

#include "device/Result.h"

namespace trevok::site {
enum class SiteAction;
}  // namespace trevok::site

namespace trevok::cli {

enum class Command {
    Identify,
    Read,
    Write,
    Reset,
    Verify,
    ProfileLoad,
    ProfileSave,
    Show,
    Backup,
    Restore,
    Pattern,
    Align,
    Site,
};

using site::SiteAction;

struct CliOptions {
    bool help = false;
    bool version = false;
    std::string port;  // device path, or "sim" for the in-process emulated box; the first --port
    std::vector<std::string> ports;  // every --port, in order
    std::string portsFrom;           // --ports-from FILE: more ports, one path a line
    bool backupFirst = false;        // a safety copy of each index before it is overwritten
    bool trace = false;
    bool json = false;
    Command command = Command::Identify;
    int index = 0;     // memory index 1..10 for read, write, reset, verify
    int profile = 0;   // profile 1..5
    std::string file;  // the .qlx file of write, verify, show; -o of read and align; the
                       // folder of backup and restore; the picture of pattern; the site file
    // Camera alignment: the camera, the targets file, the outputs to align (none: all the
    // targets file lists) and the pattern's size.
    std::string camera;
    std::string targets;
    std::vector<int> outputs;
    int patternWidth = 1920, patternHeight = 1080;
    SiteAction siteAction{};
    std::vector<std::string> boxes;  // site: --box NAME, every one given
    std::string host;                // site: --host NAME, only the boxes hanging on it
    std::vector<int> indices;        // site pull: --index N, every one given
    std::string site;                // pattern --site SITE.json --box NAME: that box's pattern
    bool siteAlign = false;          // site align
    bool save = false;               // site align --save
};

// A usage error: Invalid, with its one-line reason.
inline TError UsageError(std::string reason) { return {TErrorKind::Invalid, std::move(reason)}; }

// Parses argv[1..]; a usage error when they make no command.
[[nodiscard]] TResult<CliOptions> ParseCliOptions(const std::vector<std::string>& args);

// Commands that talk to the box need --port.
bool NeedsPort(Command c);

const char* UsageText();

// The ports of a --ports-from file (ParsePortList, src/device/PortName.h). Open when the
// file cannot be read, Refused when it is too large or a line names no port (FILE:LINE:).
[[nodiscard]] TResult<std::vector<std::string>> ReadPortList(const std::string& path);

// All ports of the options (--port, then --ports-from). Invalid when a path is given twice
// (also as two names of one device, DeviceKey), else what ReadPortList says, or Refused for
// a list that names no port.
[[nodiscard]] TResult<std::vector<std::string>> GatherPorts(const CliOptions& options);

}  // namespace trevok::cli
