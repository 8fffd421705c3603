#pragma once
// Runs a program to its end with stdout on /dev/null and times it, for the benchmarks that
// measure trevok-cli as a user starts it.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace trevok::bench {

// How a program run ended: its exit status (-1 when it did not exit), wall and CPU time, and
// its peak resident memory.
struct TSpawnResult {
    int exitStatus = -1;
    double ms = -1;
    double cpuMs = 0;  // user and system time: what a busy machine does not inflate
    long rssKb = 0;
};

// args[0] run to its end with stdout on /dev/null, extraEnv added to this environment.
inline TSpawnResult SpawnTimed(std::vector<std::string> args,
                               std::vector<std::string> extraEnv = {}) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> envp, argv;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    TSpawnResult r;
    if (rc != 0) return r;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    r.ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (WIFEXITED(status)) r.exitStatus = WEXITSTATUS(status);
    r.rssKb = usage.ru_maxrss;
    r.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
              (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    return r;
}

// Wall milliseconds of args[0] run with args, or -1 when it did not exit with wantStatus.
inline double TimedRun(std::vector<std::string> args, int wantStatus = 0) {
    const TSpawnResult r = SpawnTimed(std::move(args));
    return r.exitStatus == wantStatus ? r.ms : -1;
}

inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace trevok::bench
