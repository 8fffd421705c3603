#include "cli/FleetRun.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

extern char** environ;

namespace trevok::cli {

namespace {

constexpr int kExitPortStatus = 2;

struct TBoxRun {
    std::string port;
    pid_t pid = -1;
    int fds[2] = {-1, -1};  // its stdout and stderr
    std::string pending[2];
    int status = kExitPortStatus;
};

void Emit(TBoxRun& run, int which, bool json, std::FILE* out, std::FILE* err, bool flush) {
    std::string& buf = run.pending[which];
    std::size_t at = 0;
    for (std::size_t nl; (nl = buf.find('\n', at)) != std::string::npos; at = nl + 1) {
        const std::string line = buf.substr(at, nl - at);
        std::fputs(PortLine(run.port, line, json, which == 1).c_str(), which ? err : out);
    }
    buf.erase(0, at);
    if (flush && !buf.empty()) {
        std::fputs(PortLine(run.port, buf, json, which == 1).c_str(), which ? err : out);
        buf.clear();
    }
    std::fflush(which ? err : out);
}

}  // namespace

std::vector<std::string> WithoutPortOptions(const std::vector<std::string>& args) {
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--port" || a == "--ports-from") {
            ++i;
            continue;
        }
        if (a.rfind("--port=", 0) == 0 || a.rfind("--ports-from=", 0) == 0) continue;
        kept.push_back(a);
    }
    return kept;
}

std::string PortLine(const std::string& port, const std::string& line, bool json, bool err) {
    if (err) {
        const std::string prefix = "trevok-cli: ";
        const std::string text = line.rfind(prefix, 0) == 0 ? line.substr(prefix.size()) : line;
        return prefix + port + ": " + text + "\n";
    }
    if (json && !line.empty() && line[0] == '{') {
        std::string quoted = "\"";
        for (char c : port) {
            if (c == '"' || c == '\\') quoted += '\\';
            quoted += c;
        }
        quoted += '"';
        return "{\"port\": " + quoted + (line.size() > 2 ? ", " : "") + line.substr(1) + "\n";
    }
    return port + ": " + line + "\n";
}

int RunFleet(const std::string& program, const std::vector<std::string>& args,
             const std::vector<std::string>& ports, bool json, std::FILE* out, std::FILE* err) {
    std::vector<TBoxRun> runs(ports.size());
    for (std::size_t i = 0; i < ports.size(); ++i) {
        TBoxRun& run = runs[i];
        run.port = ports[i];
        int outPipe[2], errPipe[2];
        if (pipe2(outPipe, O_CLOEXEC) != 0) continue;
        if (pipe2(errPipe, O_CLOEXEC) != 0) {
            close(outPipe[0]);
            close(outPipe[1]);
            continue;
        }
        std::vector<std::string> argsOf = {program};
        argsOf.insert(argsOf.end(), args.begin(), args.end());
        argsOf.push_back("--port");
        argsOf.push_back(run.port);
        std::vector<char*> argv;
        for (auto& a : argsOf) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
        const int rc =
            posix_spawn(&run.pid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(outPipe[1]);
        close(errPipe[1]);
        if (rc != 0) {
            close(outPipe[0]);
            close(errPipe[0]);
            run.pid = -1;
            run.pending[1] = "cannot start a run for this port: " + std::string(std::strerror(rc));
            continue;
        }
        run.fds[0] = outPipe[0];
        run.fds[1] = errPipe[0];
    }

    for (;;) {
        std::vector<pollfd> polls;
        std::vector<std::pair<std::size_t, int>> owners;
        for (std::size_t i = 0; i < runs.size(); ++i)
            for (int w = 0; w < 2; ++w)
                if (runs[i].fds[w] >= 0) {
                    polls.push_back({runs[i].fds[w], POLLIN, 0});
                    owners.emplace_back(i, w);
                }
        if (polls.empty()) break;
        if (poll(polls.data(), polls.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (std::size_t p = 0; p < polls.size(); ++p) {
            if (!polls[p].revents) continue;
            auto [i, w] = owners[p];
            char buf[4096];
            const ssize_t n = read(runs[i].fds[w], buf, sizeof buf);
            if (n > 0) {
                runs[i].pending[w].append(buf, static_cast<std::size_t>(n));
                Emit(runs[i], w, json, out, err, false);
            } else if (n == 0 || errno != EINTR) {
                close(runs[i].fds[w]);
                runs[i].fds[w] = -1;
                Emit(runs[i], w, json, out, err, true);
            }
        }
    }

    int worst = 0;
    for (TBoxRun& run : runs) {
        if (run.pid > 0) {
            int status = 0;
            while (waitpid(run.pid, &status, 0) < 0 && errno == EINTR) {
            }
            run.status = WIFEXITED(status) ? WEXITSTATUS(status) : kExitPortStatus;
        } else {
            Emit(run, 1, json, out, err, true);
        }
        worst = std::max(worst, run.status);
    }
    return worst;
}

}  // namespace trevok::cli
