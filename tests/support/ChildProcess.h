#pragma once
// Runs a check in a forked child: as an unprivileged user, so that permission bits count
// (root passes them all), and under a watchdog, so that a call that blocks fails the test
// instead of hanging it.
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

namespace trevok::testing {

struct UserIds {
    uid_t uid;
    gid_t gid;
};

// Waits for pid up to limitMs and fills status; false, with the child killed, when it did not
// end in time.
inline bool WaitOrKill(pid_t pid, int limitMs, int& status) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// nobody/nogroup when the tests run as root, otherwise the present user.
inline UserIds UnprivilegedUser() {
    if (geteuid() != 0) return {geteuid(), getegid()};
    UserIds ids{65534, 65534};
    if (const passwd* pw = getpwnam("nobody")) ids = {pw->pw_uid, pw->pw_gid};
    if (const group* gr = getgrnam("nogroup")) ids.gid = gr->gr_gid;
    return ids;
}

// Hands a path to the unprivileged user (a no-op when that is the present user).
inline void GiveTo(const UserIds& user, const std::filesystem::path& path) {
    if (geteuid() == 0 && chown(path.c_str(), user.uid, user.gid) != 0)
        throw std::runtime_error("chown failed: " + path.string());
}

// Runs body in a child process, as `user` if given (dropping every privilege first).
// Returns "" when body returned "" in time, else what went wrong: body's text, an
// exception, a crash, or the watchdog's verdict after limitMs.
inline std::string RunInChild(const std::function<std::string()>& body,
                              std::optional<UserIds> user = std::nullopt, int limitMs = 10000) {
    int fds[2];
    if (pipe(fds) != 0) return "pipe failed";
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return "fork failed";
    if (pid == 0) {
        close(fds[0]);
        std::string result;
        if (user && geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setresgid(user->gid, user->gid, user->gid) != 0 ||
             setresuid(user->uid, user->uid, user->uid) != 0)) {
            result = "could not drop privileges";
        } else {
            try {
                result = body();
            } catch (const std::exception& e) {
                result = std::string("exception: ") + e.what();
            }
        }
        for (std::size_t at = 0; at < result.size();) {
            const ssize_t n = write(fds[1], result.data() + at, result.size() - at);
            if (n <= 0) break;
            at += static_cast<std::size_t>(n);
        }
        _exit(0);
    }
    close(fds[1]);
    int status = 0;
    if (!WaitOrKill(pid, limitMs, status)) {
        close(fds[0]);
        return "still running after " + std::to_string(limitMs) + " ms (killed)";
    }
    std::string out;
    char buf[512];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, n);
    close(fds[0]);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "child ended abnormally (status " + std::to_string(status) + ") " + out;
    return out;
}

}  // namespace trevok::testing
