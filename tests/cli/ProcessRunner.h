#pragma once
// Runs the real executables for the command-line tests: the emulated box as a
// separate process on a pseudo-terminal, and trevok-cli with its output captured.
#include <sys/types.h>
#include <cstdint>
#include <string>
#include <vector>

namespace trevok::cli::testing {

struct RunResult {
    int exitCode = -1;  // -1: did not exit on its own within the limit (killed)
    std::string out;
    std::string err;
};

// Runs program with args, waits up to limitMs, kills it if it runs longer.
RunResult Run(const std::string& program, const std::vector<std::string>& args,
              int limitMs = 30000);

// As Run, but stdout and stderr are pipes whose reader has gone before the program writes (a
// pipe into `head` that has exited). Returns the exit code only.
int RunIntoClosedPipes(const std::string& program, const std::vector<std::string>& args,
                       int limitMs = 30000);

// trevok-box-sim with the given options, stopped (SIGTERM) when this goes away.
class SimProcess {
public:
    explicit SimProcess(const std::vector<std::string>& options = {});
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // The slave side of its pseudo-terminal; empty if it did not start.
    const std::string& Port() const { return port_; }
    // What it printed on stderr (with --verbose, every frame it received); valid after Stop().
    std::string Stop();

private:
    pid_t pid_ = -1;
    int outFd_ = -1;
    std::string errPath_;
    std::string port_;
};

// A scratch directory removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

private:
    std::string dir_;
};

std::string ReadFile(const std::string& path);
// The frames a sim printed with --verbose (what SimProcess::Stop returns), without their numbers.
std::vector<std::string> SimFrames(const std::string& err);
// The bytes of a setting file as the window saves it (16-byte header, the values).
std::string SettingFile(const std::vector<std::int32_t>& values);
void WriteFile(const std::string& path, const std::string& bytes);
bool Exists(const std::string& path);

}  // namespace trevok::cli::testing
