#include "cli/CliOptions.h"

#include <charconv>

namespace trevok::cli {

namespace {

std::optional<int> ParseInt(const std::string& s) {
    int v = 0;
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, v);
    if (ec != std::errc() || p != end || s.empty()) return std::nullopt;
    return v;
}

// Accepts "--name value" and "--name=value".
bool TakeValue(const std::vector<std::string>& args, std::size_t& i, const std::string& name,
               std::string& value, std::string& error) {
    const std::string& a = args[i];
    if (a.size() > name.size() && a.compare(0, name.size(), name) == 0 && a[name.size()] == '=') {
        value = a.substr(name.size() + 1);
        return true;
    }
    if (i + 1 >= args.size()) {
        error = name + " needs a value";
        return false;
    }
    value = args[++i];
    return true;
}

bool Matches(const std::string& arg, const std::string& name) {
    return arg == name || (arg.size() > name.size() && arg.compare(0, name.size(), name) == 0 &&
                           arg[name.size()] == '=');
}

}  // namespace

bool NeedsPort(Command c) { return c != Command::Show; }

std::optional<CliOptions> ParseCliOptions(const std::vector<std::string>& args,
                                          std::string& error) {
    CliOptions o;
    std::vector<std::string> words;
    std::optional<std::string> indexText, outFile;

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            o.help = true;
            return o;
        } else if (a == "--trace") {
            o.trace = true;
        } else if (a == "--json") {
            o.json = true;
        } else if (Matches(a, "--port")) {
            if (!TakeValue(args, i, "--port", o.port, error)) return std::nullopt;
            if (o.port.empty()) {
                error = "--port needs a value";
                return std::nullopt;
            }
        } else if (Matches(a, "--index")) {
            std::string v;
            if (!TakeValue(args, i, "--index", v, error)) return std::nullopt;
            indexText = v;
        } else if (a == "-o" || Matches(a, "--output")) {
            std::string v;
            if (a == "-o") {
                if (i + 1 >= args.size()) {
                    error = "-o needs a file name";
                    return std::nullopt;
                }
                v = args[++i];
            } else if (!TakeValue(args, i, "--output", v, error)) {
                return std::nullopt;
            }
            outFile = v;
        } else if (a.size() > 1 && a[0] == '-') {
            error = "unknown option " + a;
            return std::nullopt;
        } else {
            words.push_back(a);
        }
    }

    if (words.empty()) {
        error = "no command given";
        return std::nullopt;
    }
    const std::string cmd = words[0];
    std::size_t wantWords = 1;
    bool wantsIndex = false, wantsFile = false;
    if (cmd == "identify") {
        o.command = Command::Identify;
    } else if (cmd == "read") {
        o.command = Command::Read;
        wantsIndex = true;
    } else if (cmd == "write" || cmd == "verify") {
        o.command = cmd == "write" ? Command::Write : Command::Verify;
        wantsIndex = wantsFile = true;
        wantWords = 2;
    } else if (cmd == "reset") {
        o.command = Command::Reset;
        wantsIndex = true;
    } else if (cmd == "show") {
        o.command = Command::Show;
        wantsFile = true;
        wantWords = 2;
    } else if (cmd == "profile") {
        if (words.size() < 2 || (words[1] != "load" && words[1] != "save")) {
            error = "profile needs load or save";
            return std::nullopt;
        }
        o.command = words[1] == "load" ? Command::ProfileLoad : Command::ProfileSave;
        if (words.size() < 3) {
            error = "profile " + words[1] + " needs a profile number 1 to 5";
            return std::nullopt;
        }
        const auto p = ParseInt(words[2]);
        if (!p || *p < 1 || *p > 5) {
            error = "profile must be a number from 1 to 5, not '" + words[2] + "'";
            return std::nullopt;
        }
        o.profile = *p;
        wantWords = 3;
    } else {
        error = "unknown command '" + cmd + "'";
        return std::nullopt;
    }

    if (wantsFile && words.size() < 2) {
        error = cmd + " needs a .qlx file";
        return std::nullopt;
    }
    if (words.size() > wantWords) {
        error = "unexpected argument '" + words[wantWords] + "'";
        return std::nullopt;
    }
    if (wantsFile) o.file = words[1];

    if (wantsIndex) {
        if (!indexText) {
            error = cmd + " needs --index N (1 to 10)";
            return std::nullopt;
        }
        const auto n = ParseInt(*indexText);
        if (!n || *n < 1 || *n > 10) {
            error = "--index must be a number from 1 to 10, not '" + *indexText + "'";
            return std::nullopt;
        }
        o.index = *n;
    } else if (indexText) {
        error = cmd + " takes no --index";
        return std::nullopt;
    }

    if (outFile) {
        if (o.command != Command::Read) {
            error = "-o belongs to read";
            return std::nullopt;
        }
        if (outFile->empty()) {
            error = "-o needs a file name";
            return std::nullopt;
        }
        o.file = *outFile;
    }

    if (NeedsPort(o.command) && o.port.empty()) {
        error = cmd + " needs --port PATH or --port sim";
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
           "\n"
           "Options:\n"
           "  --port PATH   serial device of the box; 'sim' runs the emulated box in-process\n"
           "  --trace       every frame sent and received on stderr, with time and meaning\n"
           "  --json        print results as JSON\n"
           "  --help        this text\n"
           "\n"
           "Exit status: 0 done, 1 usage, 2 port cannot be opened or was lost,\n"
           "3 the box did not answer in time, 4 a file cannot be read or written,\n"
           "5 verify found differences.\n";
}

}  // namespace trevok::cli
