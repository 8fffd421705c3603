/*
 * Starts real programs as child processes and collects what they leave behind: exit status, output
 * text, or the frames a box process saw. A plain run sends output to temporary files and reads
 * them once the child has ended; the box process stays up instead, hands over its port through a
 * pipe, and gives its stderr when stopped. Children get the caller's environment, and waiting goes
 * through one helper that kills a child over its time limit.
 */
#include "ProcessRunner.h"

#include "support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace trevok::cli::testing {

namespace {

// The pointers lead into program and args, so both must stay alive and unchanged until posix_spawn
// returns. posix_spawn finds the end of the list by the null.
std::vector<char*> Argv(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

std::string TempName(const char* stem) {
    std::string t = std::filesystem::temp_directory_path().string() + "/" + stem + "XXXXXX";
    // mkstemp fills in the X's in place and creates the file. The file has to stay, since the
    // spawn actions open it with O_TRUNC but without O_CREAT.
    const int fd = mkstemp(t.data());
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    close(fd);
    return t;
}

// Waits for pid up to limitMs; kills it when it does not end. Returns its exit code, -1 if killed.
int WaitFor(pid_t pid, int limitMs) {
    int status = 0;
    if (!trevok::testing::WaitOrKill(pid, limitMs, status)) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // Death by a signal of its own gives 128 plus the signal number, as a shell reports it:
    // SIGPIPE, 13 on Linux, gives 141.
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

}  // namespace

std::string SettingFile(const std::vector<std::int32_t>& values) {
    std::string s = std::string("KVDQLX\0\0", 8) + std::string("\1\0\0\0\0\0\0\0", 8);
    // Low byte first whatever the host's byte order: 1900, which is 0x076C, becomes 6C 07 00 00.
    for (std::int32_t v : values)
        for (int b = 0; b < 4; ++b)
            s += static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * b)) & 0xFF);
    return s;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

RunResult Run(const std::string& program, const std::vector<std::string>& args, int limitMs) {
    // Files rather than pipes: nothing reads while the child runs, and a full pipe would block it
    // until the limit.
    const std::string outPath = TempName("trevok-cli-out"), errPath = TempName("trevok-cli-err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_TRUNC, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_TRUNC, 0);
    auto argv = Argv(program, args);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    RunResult r;
    if (rc == 0) r.exitCode = WaitFor(pid, limitMs);
    r.out = ReadFile(outPath);
    r.err = ReadFile(errPath);
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
    return r;
}

int RunIntoClosedPipes(const std::string& program, const std::vector<std::string>& args,
                       int limitMs) {
    int out[2], err[2];
    if (pipe(out) != 0) return -1;
    if (pipe(err) != 0) {
        close(out[0]);
        close(out[1]);
        return -1;
    }
    // The readers close before the child starts, so its first write already finds no reader.
    close(out[0]);
    close(err[0]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    // A shell starts its pipeline with SIGPIPE at its default, whatever this process does.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &pipeSignal);
    // The signal set takes effect only with this flag; without it a SIGPIPE ignored here would
    // stay ignored in the child.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    auto argv = Argv(program, args);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    close(out[1]);
    close(err[1]);
    return rc == 0 ? WaitFor(pid, limitMs) : -1;
}

SimProcess::SimProcess(const std::vector<std::string>& options) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return;
    errPath_ = TempName("trevok-sim-err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, errPath_.c_str(), O_WRONLY | O_TRUNC, 0);
    const std::string program = TREVOK_SIM_PATH;
    auto argv = Argv(program, options);
    const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With this copy of the write end still open, a sim that dies early would never show as end of
    // file, and the loop below would run to its deadline.
    close(pipeFds[1]);
    outFd_ = pipeFds[0];
    if (rc != 0) {
        // pid_ has no defined value after a failed spawn; -1 keeps Stop from signalling or waiting
        // for anything.
        pid_ = -1;
        return;
    }
    // The first line on its stdout is the port.
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{outFd_, POLLIN, 0};
        // The short poll brings the loop back to its deadline check even when the sim prints
        // nothing.
        if (poll(&p, 1, 100) <= 0) continue;
        char buf[256];
        const ssize_t n = read(outFd_, buf, sizeof buf);
        if (n <= 0) break;
        line.append(buf, static_cast<std::size_t>(n));
    }
    if (const auto nl = line.find('\n'); nl != std::string::npos) port_ = line.substr(0, nl);
}

// Each resource is marked as released, so a second call, such as the destructor's, does nothing
// and returns an empty string. Keep the first result if the frames are needed.
std::string SimProcess::Stop() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        // The sim must have ended before its stderr is read, or the last frames could be absent.
        WaitFor(pid_, 5000);
        pid_ = -1;
    }
    if (outFd_ >= 0) {
        close(outFd_);
        outFd_ = -1;
    }
    std::string err;
    if (!errPath_.empty()) {
        err = ReadFile(errPath_);
        std::remove(errPath_.c_str());
        errPath_.clear();
    }
    return err;
}

SimProcess::~SimProcess() { Stop(); }

TempDir::TempDir() {
    std::string t = std::filesystem::temp_directory_path().string() + "/trevok-cli-testXXXXXX";
    if (!mkdtemp(t.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = t;
}

TempDir::~TempDir() {
    std::error_code ec;
    // A folder whose permissions a test took away could not be emptied. The error code keeps the
    // destructor from throwing.
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(dir_, ec);
}

std::vector<std::string> SimFrames(const std::string& err) {
    std::vector<std::string> frames;
    // A line counts once its newline is there, so a cut-off last line is dropped. "frame 7:
    // S00MMB+001" gives "S00MMB+001".
    for (std::size_t at = 0, nl; (nl = err.find('\n', at)) != std::string::npos; at = nl + 1) {
        const std::string line = err.substr(at, nl - at);
        if (line.rfind("frame ", 0) == 0) frames.push_back(line.substr(line.find(": ") + 2));
    }
    return frames;
}

}  // namespace trevok::cli::testing
