#include "cli/CliOptions.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <system_error>
#include <unordered_map>

#include "cli/SiteCommands.h"
#include "device/PortName.h"
#include "files/JsonText.h"

namespace trevok::cli {

namespace {

std::optional<int> ParseInt(const std::string& s) {
    int v = 0;
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, v);
    if (ec != std::errc() || p != end || s.empty()) return std::nullopt;
    return v;
}

// What the options gathered before the command word is looked at.
struct Gathered {
    CliOptions options;
    std::vector<std::string> words;
    std::optional<std::string> indexText, outFile;
    bool sizeGiven = false;
    std::vector<std::string> indexTexts;  // every --index, for site pull
};

// One option: its names, whether it takes a value, and where the value goes. A value option
// accepts "--name value" and "--name=value" (a short name only the first form).
struct OptionEntry {
    const char* name;
    const char* shortName;
    const char* missingValue;  // nullptr: a flag without a value
    std::function<bool(Gathered&, const std::string&, std::string&)> apply;
};

const OptionEntry kOptions[] = {
    {"--help", "-h", nullptr,
     [](Gathered& g, const std::string&, std::string&) { return g.options.help = true; }},
    {"--version", nullptr, nullptr,
     [](Gathered& g, const std::string&, std::string&) { return g.options.version = true; }},
    {"--trace", nullptr, nullptr,
     [](Gathered& g, const std::string&, std::string&) { return g.options.trace = true; }},
    {"--json", nullptr, nullptr,
     [](Gathered& g, const std::string&, std::string&) { return g.options.json = true; }},
    {"--port", nullptr, "--port needs a value",
     [](Gathered& g, const std::string& v, std::string& error) {
         if (v.empty()) error = "--port needs a value";
         if (const std::string fault = PortNameFault(v); !fault.empty())
             error = "--port " + JsonQuoted(v) + ": " + fault;
         if (g.options.ports.empty()) g.options.port = v;
         g.options.ports.push_back(v);
         return error.empty();
     }},
    {"--ports-from", nullptr, "--ports-from needs a file name",
     [](Gathered& g, const std::string& v, std::string& error) {
         if (v.empty()) error = "--ports-from needs a file name";
         if (!g.options.portsFrom.empty()) error = "--ports-from is given twice";
         g.options.portsFrom = v;
         return error.empty();
     }},
    {"--save", nullptr, nullptr,
     [](Gathered& g, const std::string&, std::string&) { return g.options.save = true; }},
    {"--backup-first", nullptr, nullptr,
     [](Gathered& g, const std::string&, std::string&) { return g.options.backupFirst = true; }},
    {"--index", nullptr, "--index needs a value",
     [](Gathered& g, const std::string& v, std::string&) {
         g.indexText = v;
         g.indexTexts.push_back(v);
         return true;
     }},
    {"--box", nullptr, "--box needs a box name",
     [](Gathered& g, const std::string& v, std::string&) {
         g.options.boxes.push_back(v);
         return true;
     }},
    {"--host", nullptr, "--host needs a host name",
     [](Gathered& g, const std::string& v, std::string& error) {
         if (v.empty()) error = "--host needs a host name";
         if (!g.options.host.empty()) error = "--host is given twice";
         g.options.host = v;
         return error.empty();
     }},
    {"--site", nullptr, "--site needs a site file",
     [](Gathered& g, const std::string& v, std::string&) {
         g.options.site = v;
         return true;
     }},
    {"--output", "-o", "-o needs a file name",
     [](Gathered& g, const std::string& v, std::string&) {
         g.outFile = v;
         return true;
     }},
    {"--camera", nullptr, "--camera needs file:PATH or a /dev/videoN device",
     [](Gathered& g, const std::string& v, std::string&) {
         g.options.camera = v;
         return true;
     }},
    {"--targets", nullptr, "--targets needs a file name",
     [](Gathered& g, const std::string& v, std::string&) {
         g.options.targets = v;
         return true;
     }},
    {"--outputs", nullptr, "--outputs needs a list such as 1,2,3,4",
     [](Gathered& g, const std::string& v, std::string& error) {
         g.options.outputs.clear();
         std::size_t at = 0;
         while (at <= v.size()) {
             const auto comma = std::min(v.find(',', at), v.size());
             const auto n = ParseInt(v.substr(at, comma - at));
             if (!n || *n < 1 || *n > 4) {
                 error = "--outputs takes outputs 1 to 4 separated by commas, not '" + v + "'";
                 return false;
             }
             g.options.outputs.push_back(*n);
             at = comma + 1;
         }
         return true;
     }},
    {"--size", nullptr, "--size needs WIDTHxHEIGHT",
     [](Gathered& g, const std::string& v, std::string& error) {
         const auto x = v.find('x');
         const auto w = ParseInt(v.substr(0, x == std::string::npos ? 0 : x));
         const auto h = ParseInt(x == std::string::npos ? "" : v.substr(x + 1));
         if (!w || !h || *w < 160 || *h < 90 || *w > 16384 || *h > 16384) {
             error = "--size needs WIDTHxHEIGHT from 160x90 to 16384x16384, not '" + v + "'";
             return false;
         }
         g.options.patternWidth = *w;
         g.options.patternHeight = *h;
         g.sizeGiven = true;
         return true;
     }},
};

// Finds the option that args[i] names; sets inlineValue for "--name=value".
const OptionEntry* FindOption(const std::string& arg, std::optional<std::string>& inlineValue) {
    for (const OptionEntry& o : kOptions) {
        const std::string name = o.name;
        if (arg == name || (o.shortName && arg == o.shortName)) return &o;
        if (o.missingValue && arg.size() > name.size() && arg.compare(0, name.size(), name) == 0 &&
            arg[name.size()] == '=') {
            inlineValue = arg.substr(name.size() + 1);
            return &o;
        }
    }
    return nullptr;
}

// One command word: what it needs after the options are gathered.
struct CommandEntry {
    const char* word;
    Command command;
    bool wantsIndex;
    bool wantsFile;  // the word after the command is the .qlx file
};

const CommandEntry kCommands[] = {
    {"identify", Command::Identify, false, false}, {"read", Command::Read, true, false},
    {"write", Command::Write, true, true},         {"verify", Command::Verify, true, true},
    {"reset", Command::Reset, true, false},        {"show", Command::Show, false, true},
    {"backup", Command::Backup, false, true},      {"restore", Command::Restore, false, true},
    {"pattern", Command::Pattern, false, true},    {"align", Command::Align, true, false},
};

bool TakesFolder(Command c) { return c == Command::Backup || c == Command::Restore; }

// "profile load|save P": the only command with a sub-word and a number.
bool ParseProfile(Gathered& g, std::string& error) {
    const auto& w = g.words;
    if (w.size() < 2 || (w[1] != "load" && w[1] != "save")) {
        error = "profile needs load or save";
        return false;
    }
    g.options.command = w[1] == "load" ? Command::ProfileLoad : Command::ProfileSave;
    if (w.size() < 3) {
        error = "profile " + w[1] + " needs a profile number 1 to 5";
        return false;
    }
    const auto p = ParseInt(w[2]);
    if (!p || *p < 1 || *p > 5) {
        error = "profile must be a number from 1 to 5, not '" + w[2] + "'";
        return false;
    }
    g.options.profile = *p;
    if (w.size() > 3) {
        error = "unexpected argument '" + w[3] + "'";
        return false;
    }
    return true;
}

bool ParseCommand(Gathered& g, std::string& error) {
    const std::string& word = g.words[0];
    if (word == "profile") return ParseProfile(g, error);
    if (word == "site") return ParseSiteWords(g.words, g.indexTexts, g.options, error);
    const CommandEntry* entry = nullptr;
    for (const CommandEntry& c : kCommands)
        if (word == c.word) entry = &c;
    if (!entry) {
        error = "unknown command '" + word + "'";
        return false;
    }
    g.options.command = entry->command;
    if (entry->wantsFile && g.words.size() < 2) {
        error = word + (TakesFolder(entry->command)          ? " needs a folder"
                        : entry->command == Command::Pattern ? " needs a picture file"
                                                             : " needs a .qlx file");
        return false;
    }
    const std::size_t wantWords = entry->wantsFile ? 2 : 1;
    if (g.words.size() > wantWords) {
        error = "unexpected argument '" + g.words[wantWords] + "'";
        return false;
    }
    if (entry->wantsFile) g.options.file = g.words[1];

    if (!entry->wantsIndex) {
        if (g.indexText) error = word + " takes no --index";
        return !g.indexText;
    }
    if (!g.indexText) {
        error = word + " needs --index N (1 to 10)";
        return false;
    }
    const auto n = ParseInt(*g.indexText);
    if (!n || *n < 1 || *n > 10) {
        error = "--index must be a number from 1 to 10, not '" + *g.indexText + "'";
        return false;
    }
    g.options.index = *n;
    return true;
}

}  // namespace

bool NeedsPort(Command c) {
    return c != Command::Show && c != Command::Pattern && c != Command::Site;
}

std::optional<CliOptions> ParseCliOptions(const std::vector<std::string>& args,
                                          std::string& error) {
    Gathered g;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::optional<std::string> value;
        const OptionEntry* entry = FindOption(a, value);
        if (!entry) {
            if (a.size() > 1 && a[0] == '-') {
                error = "unknown option " + a;
                return std::nullopt;
            }
            g.words.push_back(a);
            continue;
        }
        if (entry->missingValue && !value) {
            if (i + 1 >= args.size()) {
                error = entry->missingValue;
                return std::nullopt;
            }
            value = args[++i];
        }
        if (!entry->apply(g, value.value_or(""), error)) return std::nullopt;
        if (g.options.help || g.options.version) return g.options;
    }

    if (g.words.empty()) {
        error = "no command given";
        return std::nullopt;
    }
    if (!ParseCommand(g, error)) return std::nullopt;

    CliOptions& o = g.options;
    if (g.outFile) {
        if (o.command != Command::Read && o.command != Command::Align) {
            error = "-o belongs to read and align";
            return std::nullopt;
        }
        if (g.outFile->empty()) {
            error = "-o needs a file name";
            return std::nullopt;
        }
        o.file = *g.outFile;
    }
    if (o.command == Command::Pattern && (!o.site.empty() || !o.boxes.empty()) &&
        (o.site.empty() || o.boxes.size() != 1)) {
        error = "pattern takes --site SITE.json with one --box NAME";
        return std::nullopt;
    }
    if (!o.site.empty() && o.command != Command::Pattern) {
        error = "--site belongs to pattern";
        return std::nullopt;
    }
    if (!o.host.empty() && o.command != Command::Site) {
        error = "--host belongs to site";
        return std::nullopt;
    }
    if (!o.boxes.empty() && o.command != Command::Site && o.command != Command::Pattern) {
        error = "--box belongs to site";
        return std::nullopt;
    }
    if (o.backupFirst && o.command != Command::Write && o.command != Command::Site &&
        o.command != Command::Reset && o.command != Command::Restore) {
        error = "--backup-first belongs to write, reset and restore";
        return std::nullopt;
    }
    const bool aligning = o.command == Command::Align;
    if (aligning && (o.camera.empty() || o.targets.empty())) {
        error = "align needs --camera SOURCE and --targets FILE.json";
        return std::nullopt;
    }
    if (o.save && !o.siteAlign) {
        error = "--save belongs to site align";
        return std::nullopt;
    }
    if (!aligning &&
        ((!o.camera.empty() && !o.siteAlign) || !o.targets.empty() || !o.outputs.empty())) {
        error = "--camera, --targets and --outputs belong to align";
        return std::nullopt;
    }
    if (g.sizeGiven && !aligning && o.command != Command::Pattern) {
        error = "--size belongs to pattern and align";
        return std::nullopt;
    }
    if (NeedsPort(o.command) && o.port.empty() && o.portsFrom.empty()) {
        error = g.words[0] + " needs --port PATH or --port sim";
        return std::nullopt;
    }
    return o;
}
const char* UsageText() {
    return "Usage: trevok-cli --port PATH|sim [--trace] [--json] COMMAND ...\n"
           "\n"
           "Commands:\n"
           "  identify                        output resolution (number and W x H) and model "
           "number\n"
           "  read    --index N [-o FILE.qlx] the 22 values of memory index N (1 to 10)\n"
           "  write   --index N FILE.qlx      the file's 22 values to memory index N\n"
           "  reset   --index N               the reset values to memory index N\n"
           "  verify  --index N FILE.qlx      read index N back and list every field that differs\n"
           "  profile load|save P             make the box load or save profile P (1 to 5)\n"
           "  show FILE.qlx                   a file's 22 values (no port needed)\n"
           "  backup  DIR                     all ten indices to DIR/INDEX01.QLX ... INDEX10.QLX\n"
           "                                  and DIR/BOX.TXT\n"
           "  restore DIR                     the index files present in DIR back to the box,\n"
           "                                  each read back and compared after writing\n"
           "  pattern FILE.png [--size WxH]   the camera alignment's test pattern (default\n"
           "                                  1920x1080), for a media player to show;\n"
           "          [--site SITE.json --box NAME]  that box's pattern, markers of its own\n"
           "  align --index N --camera SOURCE --targets FILE.json [--outputs 1,2,3,4]\n"
           "        [--size WxH] [-o FILE.qlx]\n"
           "                                  move the corners of index N in real time until\n"
           "                                  the camera sees each picture corner on its\n"
           "                                  target; SOURCE is file:PATH or /dev/videoN\n"
           "  site check|push|pull|diff SITE.json  every box of a site file at once (no --port;\n"
           "                                  [--host NAME] [--box NAME]...,\n"
           "                                  push [--backup-first], pull [--index N]...;\n"
           "                                  see man trevok-cli)\n"
           "  site align SITE.json --index N [--camera SOURCE] [--box NAME]... [--save]\n"
           "                                  every corner of the site's wall onto its place,\n"
           "                                  all boxes at once, seen by one camera\n"
           "\n"
           "Options:\n"
           "  --port PATH   serial device of the box; 'sim' runs the emulated box in-process;\n"
           "                given more than once, the command runs on every box at once\n"
           "  --ports-from FILE  more ports, one path a line\n"
           "  --backup-first  write, reset, restore: read each index into the backup folder\n"
           "                of the data directory before overwriting it\n"
           "  --trace       every frame sent and received on stderr, with time and meaning\n"
           "  --json        print results as JSON\n"
           "  --help        this text\n"
           "  --version     the program's version\n"
           "\n"
           "Exit status: 0 done, 1 usage, 2 port cannot be opened or was lost,\n"
           "3 the box did not answer in time, 4 a file cannot be read or written,\n"
           "5 verify found differences, 6 the camera or the markers failed (align),\n"
           "7 a target cannot be reached (align, site align). With several ports, the highest of "
           "the\n"
           "boxes' statuses.\n";
}

bool ReadPortList(const std::string& path, std::vector<std::string>& ports, std::string& error) {
    // Read as a stream, not as a regular file: a list from a pipe (<(ls ...)) is fine.
    constexpr std::size_t kMaxListBytes = 16u << 20;
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (!f) {
        error = "cannot read the port list " + path + ": " + std::generic_category().message(errno);
        return false;
    }
    std::string text;
    char buffer[65536];
    std::size_t n = 0;
    while (text.size() <= kMaxListBytes && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    const bool failed = std::ferror(f);
    const int readErrno = errno;
    std::fclose(f);
    if (failed) {
        error =
            "cannot read the port list " + path + ": " + std::generic_category().message(readErrno);
        return false;
    }
    if (text.size() > kMaxListBytes) {
        error = "the port list " + path + " is larger than a port list can be (16 MiB)";
        return false;
    }
    return ParsePortList(text, path, ports, error);
}

bool GatherPorts(const CliOptions& options, std::vector<std::string>& ports, std::string& error) {
    ports = options.ports;
    if (!options.portsFrom.empty()) {
        if (!ReadPortList(options.portsFrom, ports, error)) return false;
    }
    if (ports.empty()) {
        error = "the port list " + options.portsFrom + " names no port";
        return false;
    }
    // Two spellings of one device (a by-id link and its target) would race on one line. Each
    // path is resolved once; a list of thousands must not cost a resolution per pair.
    std::unordered_map<std::string, std::size_t> seen;
    seen.reserve(ports.size());
    for (std::size_t i = 0; i < ports.size(); ++i) {
        if (ports[i] == "sim") continue;
        const auto [at, added] = seen.emplace(DeviceKey(ports[i]), i);
        if (added) continue;
        const std::string& first = ports[at->second];
        error = first == ports[i] ? "port " + ports[i] + " is given twice"
                                  : "ports " + first + " and " + ports[i] + " are the same device";
        return false;
    }
    return true;
}

}  // namespace trevok::cli
