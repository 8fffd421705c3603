#pragma once
// A real serial device server for tests and benchmarks: Debian's ser2net (4.x, configured in
// YAML) on 127.0.0.1, serving the given device paths (the emulated boxes' pseudo-terminals),
// each on a free loopback port of its own, raw or as telnet with the COM port option. Started
// by the constructor, stopped by the destructor; Kill() stops it the hard way, as a device
// server that loses power would.
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace trevok::testing {

// A TCP socket bound to a free port of 127.0.0.1 (-1 when none can be had); port is set to it.
inline int BindLoopback(int& port) {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        if (s >= 0) close(s);
        return -1;
    }
    port = ntohs(a.sin_port);
    return s;
}

enum class Ser2netMode { Raw, Rfc2217 };

struct Ser2netLine {
    std::string device;  // the path ser2net opens
    Ser2netMode mode = Ser2netMode::Raw;
};

class Ser2netServer {
public:
    // The installed ser2net; "" when there is none (scripts/install-deps.sh installs it).
    static std::string Program() {
        for (const char* p : {"/usr/sbin/ser2net", "/usr/bin/ser2net", "/usr/local/sbin/ser2net"})
            if (access(p, X_OK) == 0) return p;
        return {};
    }

    // threads: ser2net's own (-t); more serve many lines with less delay.
    explicit Ser2netServer(std::vector<Ser2netLine> lines, int threads = 1)
        : lines_(std::move(lines)) {
        const std::string program = Program();
        if (program.empty()) {
            error_ = "ser2net is not installed";
            return;
        }
        std::string tmpl = (std::filesystem::temp_directory_path() / "trevok-ser2net-XXXXXX");
        if (!mkdtemp(tmpl.data())) {
            error_ = "mkdtemp failed";
            return;
        }
        dir_ = tmpl;
        if (!PickFreePorts()) return;
        const std::string config = dir_ + "/ser2net.yaml";
        std::ofstream(config) << Configuration();
        const std::string log = dir_ + "/ser2net.log";

        // -d: stay in the foreground and log to stdout (the log file); -u: no UUCP lock files,
        // which a killed server would leave behind on the pseudo-terminals.
        std::vector<std::string> args = {program, "-d",  "-u", "-t", std::to_string(threads),
                                         "-c",    config};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            pid_ = -1;
            error_ = "cannot start " + program;
            return;
        }
        if (!WaitUntilListening(10000)) {
            error_ = "ser2net did not listen on every port: " + Log();
            Stop();
        }
    }

    ~Ser2netServer() {
        Stop();
        if (!dir_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(dir_, ec);
        }
    }
    Ser2netServer(const Ser2netServer&) = delete;
    Ser2netServer& operator=(const Ser2netServer&) = delete;

    bool Started() const { return error_.empty() && pid_ > 0; }
    const std::string& Error() const { return error_; }
    pid_t Pid() const { return pid_; }
    int TcpPort(std::size_t line) const { return ports_.at(line); }
    // The name the tool opens: "tcp://127.0.0.1:P" or "rfc2217://127.0.0.1:P".
    std::string PortName(std::size_t line) const {
        return std::string(lines_.at(line).mode == Ser2netMode::Raw ? "tcp" : "rfc2217") +
               "://127.0.0.1:" + std::to_string(ports_.at(line));
    }
    std::string Log() const {
        std::ifstream in(dir_ + "/ser2net.log");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    void Stop() { End(SIGTERM); }
    void Kill() { End(SIGKILL); }

private:
    void End(int signal) {
        if (pid_ <= 0) return;
        kill(pid_, signal);
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        pid_ = -1;
    }

    // Every socket stays bound until all are picked, so no two lines get one port.
    bool PickFreePorts() {
        std::vector<int> sockets;
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            int port = 0;
            const int s = BindLoopback(port);
            if (s < 0) {
                error_ = "no free loopback port";
                break;
            }
            sockets.push_back(s);
            ports_.push_back(port);
        }
        for (const int s : sockets) close(s);
        return error_.empty();
    }

    std::string Configuration() const {
        std::string yaml = "%YAML 1.1\n---\n";
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            const bool raw = lines_[i].mode == Ser2netMode::Raw;
            yaml += "connection: &line" + std::to_string(i) + "\n";
            yaml += std::string("  accepter: ") + (raw ? "tcp" : "telnet(rfc2217),tcp") +
                    ",127.0.0.1," + std::to_string(ports_[i]) + "\n";
            yaml += "  connector: serialdev," + lines_[i].device + ",115200n81,local\n";
        }
        return yaml;
    }

    // Listening sockets on the loopback, from the kernel's table; connecting to find out
    // would open a line and could meet the test's own first connection.
    std::set<int> ListeningPorts() const {
        std::set<int> found;
        std::ifstream in("/proc/net/tcp");
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            fields >> slot >> local >> remote >> state;
            if (state != "0A" || local.rfind("0100007F:", 0) != 0) continue;
            found.insert(static_cast<int>(std::strtol(local.c_str() + 9, nullptr, 16)));
        }
        return found;
    }

    bool WaitUntilListening(int limitMs) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return false;
            }
            const std::set<int> listening = ListeningPorts();
            bool all = true;
            for (const int p : ports_) all = all && listening.count(p) > 0;
            if (all) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    std::vector<Ser2netLine> lines_;
    std::vector<int> ports_;
    std::string dir_;
    std::string error_;
    pid_t pid_ = -1;
};

}  // namespace trevok::testing
