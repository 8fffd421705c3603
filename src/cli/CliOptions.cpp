/*
 * Turns the command line into one CliOptions, or into a usage error for the first thing wrong.
 * ParseCliOptions makes one pass over the arguments, where the option table stores values and
 * other words are set aside; only then is the command word looked up, and last come the checks on
 * which options fit which command. Options may therefore stand before or after the command.
 * Gathered carries the half-read state between these stages. The port list is not opened during
 * parsing: GatherPorts reads it later and refuses a device named twice.
 */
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
#include <type_traits>
#include <unordered_map>

#include "cli/SiteCommands.h"
#include "device/PortName.h"
#include "files/JsonText.h"

namespace trevok::cli {

namespace {

// Accepts a whole string of decimal digits with an optional minus, and nothing else: "12" gives
// 12, while "", "+5", " 5", "5x" and a number too large for int give nullopt. Negative numbers do
// get through, so callers check the range themselves.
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
    // Optional, so that an option not given differs from one given an empty value, which gets its
    // own message later.
    std::optional<std::string> indexText, outFile;
    // The picture size has a default, so the numbers alone cannot tell whether --size was used.
    bool sizeGiven = false;
    std::vector<std::string> indexTexts;  // every --index, for site pull
};

// One option: its names, whether it takes a value, and where the value goes. A value option
// accepts "--name value" and "--name=value" (a short name only the first form).
struct OptionEntry {
    const char* name;
    const char* shortName;
    const char* missingValue;  // nullptr: a flag without a value
    // May refuse the value; parsing then stops with that error.
    std::function<TStatus(Gathered&, const std::string&)> apply;
};

// A flag or a value that is taken as it stands.
template <auto Where>
TStatus Set(Gathered& g, const std::string& v) {
    // Decided at compile time, since a string cannot be assigned to a bool member. The member
    // access yields a reference, which has to be stripped before the comparison. A flag ignores v,
    // which is empty for it.
    if constexpr (std::is_same_v<std::remove_reference_t<decltype(g.options.*Where)>, bool>)
        g.options.*Where = true;
    else
        g.options.*Where = v;
    return {};
}

// The parser is driven by this table, so a new option needs an entry here, its check in
// ParseCliOptions if it belongs to certain commands, and its line in UsageText. Options stored
// through Set may be repeated, and the last value counts.
const OptionEntry kOptions[] = {
    {"--help", "-h", nullptr, Set<&CliOptions::help>},
    {"--version", nullptr, nullptr, Set<&CliOptions::version>},
    {"--trace", nullptr, nullptr, Set<&CliOptions::trace>},
    {"--json", nullptr, nullptr, Set<&CliOptions::json>},
    {"--port", nullptr, "--port needs a value",
     [](Gathered& g, const std::string& v) -> TStatus {
         if (const std::string fault = PortNameFault(v); !fault.empty())
             return UsageError("--port " + JsonQuoted(v) + ": " + fault);
         if (v.empty()) return UsageError("--port needs a value");
         // port keeps the first name given, ports the whole list in order, so code that handles
         // one box can read port alone.
         if (g.options.ports.empty()) g.options.port = v;
         g.options.ports.push_back(v);
         return {};
     }},
    {"--ports-from", nullptr, "--ports-from needs a file name",
     [](Gathered& g, const std::string& v) -> TStatus {
         // A second file would silently replace the first, so it is refused instead.
         if (!g.options.portsFrom.empty()) return UsageError("--ports-from is given twice");
         if (v.empty()) return UsageError("--ports-from needs a file name");
         g.options.portsFrom = v;
         return {};
     }},
    {"--save", nullptr, nullptr, Set<&CliOptions::save>},
    {"--backup-first", nullptr, nullptr, Set<&CliOptions::backupFirst>},
    {"--index", nullptr, "--index needs a value",
     [](Gathered& g, const std::string& v) -> TStatus {
         // Commands for a single index use the last --index given; the list beside it keeps them
         // all. Both stay text, because the valid range is checked only once the command is known.
         g.indexText = v;
         g.indexTexts.push_back(v);
         return {};
     }},
    {"--box", nullptr, "--box needs a box name",
     [](Gathered& g, const std::string& v) -> TStatus {
         g.options.boxes.push_back(v);
         return {};
     }},
    {"--host", nullptr, "--host needs a host name",
     [](Gathered& g, const std::string& v) -> TStatus {
         if (!g.options.host.empty()) return UsageError("--host is given twice");
         if (v.empty()) return UsageError("--host needs a host name");
         g.options.host = v;
         return {};
     }},
    {"--site", nullptr, "--site needs a site file", Set<&CliOptions::site>},
    {"--output", "-o", "-o needs a file name",
     [](Gathered& g, const std::string& v) -> TStatus {
         // Kept apart from options.file until the command is known, as that field also takes the
         // file word of other commands.
         g.outFile = v;
         return {};
     }},
    {"--camera", nullptr, "--camera needs file:PATH or a /dev/videoN device",
     Set<&CliOptions::camera>},
    {"--targets", nullptr, "--targets needs a file name", Set<&CliOptions::targets>},
    {"--outputs", nullptr, "--outputs needs a list such as 1,2,3,4",
     [](Gathered& g, const std::string& v) -> TStatus {
         // A repeated --outputs replaces the earlier list and does not add to it.
         g.options.outputs.clear();
         std::size_t at = 0;
         // With <= the end of the text still counts as a place for an item, so "1," and "" meet an
         // empty item and are refused. For "1,2" the commas are found at 1 and, by min, at 3;
         // outputs 1 and 2 are stored and at becomes 4, which ends the loop.
         while (at <= v.size()) {
             const auto comma = std::min(v.find(',', at), v.size());
             const auto n = ParseInt(v.substr(at, comma - at));
             if (!n || *n < 1 || *n > 4)
                 return UsageError("--outputs takes outputs 1 to 4 separated by commas, not '" + v +
                                   "'");
             g.options.outputs.push_back(*n);
             at = comma + 1;
         }
         return {};
     }},
    {"--size", nullptr, "--size needs WIDTHxHEIGHT",
     [](Gathered& g, const std::string& v) -> TStatus {
         const auto x = v.find('x');
         // Without an x both halves are empty and fail to parse. "1920x1080" splits at 4 into 1920
         // and 1080; "800x600x2" fails because its second half is "600x2".
         const auto w = ParseInt(v.substr(0, x == std::string::npos ? 0 : x));
         const auto h = ParseInt(x == std::string::npos ? "" : v.substr(x + 1));
         // The same limits as MakeTestPattern has, so a bad size is reported before any camera
         // module is loaded.
         if (!w || !h || *w < 160 || *h < 90 || *w > 16384 || *h > 16384)
             return UsageError("--size needs WIDTHxHEIGHT from 160x90 to 16384x16384, not '" + v +
                               "'");
         g.options.patternWidth = *w;
         g.options.patternHeight = *h;
         g.sizeGiven = true;
         return {};
     }},
};

// Finds the option that args[i] names; sets inlineValue for "--name=value".
const OptionEntry* FindOption(const std::string& arg, std::optional<std::string>& inlineValue) {
    for (const OptionEntry& o : kOptions) {
        const std::string name = o.name;
        if (arg == name || (o.shortName && arg == o.shortName)) return &o;
        // The equals sign must follow the full name, so --ports-from=x is not taken for --port.
        // "--size=800x600" yields "800x600", and "--port=" yields an empty value that still counts
        // as given. A flag with a value, such as --json=1, matches nothing and ends as an unknown
        // option.
        if (o.missingValue && arg.size() > name.size() && arg.compare(0, name.size(), name) == 0 &&
            arg[name.size()] == '=') {
            inlineValue = arg.substr(name.size() + 1);
            return &o;
        }
    }
    // The caller decides what a miss means: an unknown option or a plain word.
    return nullptr;
}

// One command word: what it needs after the options are gathered.
struct CommandEntry {
    const char* word;
    Command command;
    // False means more than not needed: ParseCommand then refuses --index.
    bool wantsIndex;
    bool wantsFile;  // the word after the command is the .qlx file
};

// profile and site are missing here because ParseCommand sends them to parsers of their own before
// it searches this table.
const CommandEntry kCommands[] = {
    {"identify", Command::Identify, false, false}, {"read", Command::Read, true, false},
    {"write", Command::Write, true, true},         {"verify", Command::Verify, true, true},
    {"reset", Command::Reset, true, false},        {"show", Command::Show, false, true},
    {"backup", Command::Backup, false, true},      {"restore", Command::Restore, false, true},
    {"pattern", Command::Pattern, false, true},    {"align", Command::Align, true, false},
};

// Used only to word the message about a missing argument.
bool TakesFolder(Command c) { return c == Command::Backup || c == Command::Restore; }

// "profile load|save P": the only command with a sub-word and a number.
TStatus ParseProfile(Gathered& g) {
    const auto& w = g.words;
    // The words are checked from left to right, so the message names the first one that is missing
    // or wrong. The size tests must come before each access to w.
    if (w.size() < 2 || (w[1] != "load" && w[1] != "save"))
        return UsageError("profile needs load or save");
    g.options.command = w[1] == "load" ? Command::ProfileLoad : Command::ProfileSave;
    if (w.size() < 3) return UsageError("profile " + w[1] + " needs a profile number 1 to 5");
    const auto p = ParseInt(w[2]);
    if (!p || *p < 1 || *p > 5)
        return UsageError("profile must be a number from 1 to 5, not '" + w[2] + "'");
    g.options.profile = *p;
    if (w.size() > 3) return UsageError("unexpected argument '" + w[3] + "'");
    return {};
}

// Needs at least one word; ParseCliOptions makes sure of that before the call.
TStatus ParseCommand(Gathered& g) {
    const std::string& word = g.words[0];
    if (word == "profile") return ParseProfile(g);
    // Gets every --index text, because site pull takes several, and the options to fill in. The
    // checks after parsing then read the command and siteAlign from those options.
    if (word == "site") return ParseSiteWords(g.words, g.indexTexts, g.options);
    const CommandEntry* entry = nullptr;
    for (const CommandEntry& c : kCommands)
        if (word == c.word) entry = &c;
    if (!entry) return UsageError("unknown command '" + word + "'");
    g.options.command = entry->command;
    if (entry->wantsFile && g.words.size() < 2)
        return UsageError(word + (TakesFolder(entry->command)          ? " needs a folder"
                                  : entry->command == Command::Pattern ? " needs a picture file"
                                                                       : " needs a .qlx file"));
    // Also the position of the first word too many: "show a.qlx b" has three words where two are
    // wanted, so words[2], "b", is named.
    const std::size_t wantWords = entry->wantsFile ? 2 : 1;
    if (g.words.size() > wantWords)
        return UsageError("unexpected argument '" + g.words[wantWords] + "'");
    if (entry->wantsFile) g.options.file = g.words[1];

    if (!entry->wantsIndex) {
        // Refused rather than ignored, so that nobody believes a single index was meant when the
        // command covers more or none.
        if (g.indexText) return UsageError(word + " takes no --index");
        return {};
    }
    if (!g.indexText) return UsageError(word + " needs --index N (1 to 10)");
    // Only now is the text read as a number, so "--index abc" with a command that takes no index
    // gets the message about the command instead.
    const auto n = ParseInt(*g.indexText);
    if (!n || *n < 1 || *n > 10)
        return UsageError("--index must be a number from 1 to 10, not '" + *g.indexText + "'");
    g.options.index = *n;
    return {};
}

}  // namespace

// A command added to the enum needs a port unless it is listed here.
bool NeedsPort(Command c) {
    return c != Command::Show && c != Command::Pattern && c != Command::Site;
}

// The order of the stages matters: the checks at the end compare options with o.command, which is
// set only by ParseCommand.
TResult<CliOptions> ParseCliOptions(const std::vector<std::string>& args) {
    Gathered g;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::optional<std::string> value;
        const OptionEntry* entry = FindOption(a, value);
        if (!entry) {
            // A lone "-" is kept as an ordinary word because of the length test.
            if (a.size() > 1 && a[0] == '-') return UsageError("unknown option " + a);
            g.words.push_back(a);
            continue;
        }
        if (entry->missingValue && !value) {
            if (i + 1 >= args.size()) return UsageError(entry->missingValue);
            // The next argument is taken whatever it looks like, so "--index -3" reaches the range
            // check as -3 and is not read as an option.
            value = args[++i];
        }
        if (TStatus applied = entry->apply(g, value.value_or("")); !applied) return applied.Error();
        // Returns at once, so --help works without a command and later arguments are not looked
        // at. A mistake before it on the line is still reported first.
        if (g.options.help || g.options.version) return g.options;
    }

    if (g.words.empty()) return UsageError("no command given");
    if (TStatus parsed = ParseCommand(g); !parsed) return parsed.Error();

    CliOptions& o = g.options;
    // Of the commands that take -o, neither has a file word of its own, so this cannot overwrite
    // one.
    if (g.outFile) {
        if (o.command != Command::Read && o.command != Command::Align)
            return UsageError("-o belongs to read and align");
        if (g.outFile->empty()) return UsageError("-o needs a file name");
        o.file = *g.outFile;
    }
    // If either option is present, both must be, with exactly one box: --site alone fails on zero
    // boxes, --box alone on the empty site. With neither, the plain pattern is meant and the check
    // passes.
    if (o.command == Command::Pattern && (!o.site.empty() || !o.boxes.empty()) &&
        (o.site.empty() || o.boxes.size() != 1))
        return UsageError("pattern takes --site SITE.json with one --box NAME");
    if (!o.site.empty() && o.command != Command::Pattern)
        return UsageError("--site belongs to pattern");
    if (!o.host.empty() && o.command != Command::Site) return UsageError("--host belongs to site");
    if (!o.boxes.empty() && o.command != Command::Site && o.command != Command::Pattern)
        return UsageError("--box belongs to site");
    if (o.backupFirst && o.command != Command::Write && o.command != Command::Site &&
        o.command != Command::Reset && o.command != Command::Restore)
        return UsageError("--backup-first belongs to write, reset and restore");
    const bool aligning = o.command == Command::Align;
    if (aligning && (o.camera.empty() || o.targets.empty()))
        return UsageError("align needs --camera SOURCE and --targets FILE.json");
    // site align has the command Site, not Align, so it is recognised by its own flag.
    if (o.save && !o.siteAlign) return UsageError("--save belongs to site align");
    // site align may name a camera, but --targets and --outputs are left to plain align.
    if (!aligning &&
        ((!o.camera.empty() && !o.siteAlign) || !o.targets.empty() || !o.outputs.empty()))
        return UsageError("--camera, --targets and --outputs belong to align");
    if (g.sizeGiven && !aligning && o.command != Command::Pattern)
        return UsageError("--size belongs to pattern and align");
    // Either source of ports is enough here. A list file that turns out to hold no port is noticed
    // only in GatherPorts.
    if (NeedsPort(o.command) && o.port.empty() && o.portsFrom.empty())
        return UsageError(g.words[0] + " needs --port PATH or --port sim");
    return o;
}
// Written by hand and tied to nothing in the tables, so a changed option, command, range or exit
// status has to be changed here too.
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

TResult<std::vector<std::string>> ReadPortList(const std::string& path) {
    // Read as a stream, not as a regular file: a list from a pipe (<(ls ...)) is fine.
    constexpr std::size_t kMaxListBytes = 16u << 20;
    // Failure to open is reported with the system's own reason, taken from errno before another
    // call can change it.
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (!f)
        return TError{TErrorKind::Open, "cannot read the port list " + path + ": " +
                                            std::generic_category().message(errno)};
    std::string text;
    char buffer[65536];
    std::size_t n = 0;
    // The size is tested before each read, so an endless pipe stops soon after the limit: text can
    // exceed 16 MiB by one buffer of 64 KiB at most. Exactly 16 MiB is still accepted.
    while (text.size() <= kMaxListBytes && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    // Both the error flag and errno must be saved before fclose, which ends the stream and may set
    // errno itself.
    const bool failed = std::ferror(f);
    const int readErrno = errno;
    std::fclose(f);
    if (failed)
        return TError{TErrorKind::Open, "cannot read the port list " + path + ": " +
                                            std::generic_category().message(readErrno)};
    if (text.size() > kMaxListBytes)
        return TError{TErrorKind::Refused,
                      "the port list " + path + " is larger than a port list can be (16 MiB)"};
    return ParsePortList(text, path);
}

TResult<std::vector<std::string>> GatherPorts(const CliOptions& options) {
    // Ports from the command line come first and those of the file follow in its order, so results
    // keep a predictable order.
    std::vector<std::string> ports = options.ports;
    if (!options.portsFrom.empty()) {
        const TResult<std::vector<std::string>> listed = ReadPortList(options.portsFrom);
        if (!listed) return listed.Error();
        ports.insert(ports.end(), listed->begin(), listed->end());
    }
    if (ports.empty())
        return TError{TErrorKind::Refused, "the port list " + options.portsFrom + " names no port"};
    // Two spellings of one device (a by-id link and its target) would race on one line. Each
    // path is resolved once; a list of thousands must not cost a resolution per pair.
    std::unordered_map<std::string, std::size_t> seen;
    seen.reserve(ports.size());
    for (std::size_t i = 0; i < ports.size(); ++i) {
        // The emulated box is no shared device, so sim may be named several times.
        if (ports[i] == "sim") continue;
        // emplace leaves an existing entry alone and returns it, so at->second is the index of the
        // first spelling. If ports 0 and 2 resolve to one key, i = 2 gets added = false and 0, and
        // both names go into the message.
        const auto [at, added] = seen.emplace(DeviceKey(ports[i]), i);
        if (added) continue;
        const std::string& first = ports[at->second];
        return UsageError(first == ports[i]
                              ? "port " + ports[i] + " is given twice"
                              : "ports " + first + " and " + ports[i] + " are the same device");
    }
    return ports;
}

}  // namespace trevok::cli
