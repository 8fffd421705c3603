#pragma once
#include <optional>
#include <string>
#include <vector>

namespace trevok::cli {

enum class Command { Identify, Read, Write, Reset, Verify, ProfileLoad, ProfileSave, Show };

struct CliOptions {
    bool help = false;
    bool version = false;
    std::string port;  // device path, or "sim" for the in-process emulated box
    bool trace = false;
    bool json = false;
    Command command = Command::Identify;
    int index = 0;     // memory index 1..10 for read, write, reset, verify
    int profile = 0;   // profile 1..5
    std::string file;  // the .qlx file of write, verify, show; -o of read
};

// Parses argv[1..]; on a usage error returns nothing and puts a one-line reason in error.
std::optional<CliOptions> ParseCliOptions(const std::vector<std::string>& args, std::string& error);

// Commands that talk to the box need --port.
bool NeedsPort(Command c);

const char* UsageText();

}  // namespace trevok::cli
