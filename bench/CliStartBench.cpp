// How fast trevok-cli starts as scripts call it, box after box: `--version` and `show FILE`,
// each run many times. Prints the median wall time, the median peak memory and the shared
// libraries the dynamic loader brought in (those loaded later by dlopen included).
//   bench_cli_start [runs (31)]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "TimedRun.h"
#include "files/SettingFile.h"
#include "setting/AlignSetting.h"

namespace {

struct TRun {
    double ms = -1;
    double cpuMs = 0;
    long rssKb = 0;
};

// args[0] run to its end with its output and, with trace, the loader's report on a file.
TRun RunOnce(std::vector<std::string> args, const std::string& loaderLog = {}) {
    std::vector<std::string> env;
    if (!loaderLog.empty()) {
        env.emplace_back("LD_DEBUG=files");
        env.emplace_back("LD_DEBUG_OUTPUT=" + loaderLog);
    }
    const trevok::bench::TSpawnResult s = trevok::bench::SpawnTimed(std::move(args), env);
    return {s.exitStatus == 0 ? s.ms : -1, s.cpuMs, s.rssKb};
}

// Every object the loader mapped: one "generating link map" line each.
int Libraries(std::vector<std::string> args, const std::filesystem::path& dir) {
    const std::string prefix = (dir / "ld").string();
    RunOnce(std::move(args), prefix);
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().filename().string().rfind("ld.", 0) != 0) continue;
        std::FILE* f = std::fopen(entry.path().c_str(), "r");
        char line[4096];
        while (f && std::fgets(line, sizeof line, f))
            if (std::string(line).find("generating link map") != std::string::npos) ++count;
        if (f) std::fclose(f);
        std::filesystem::remove(entry.path());
    }
    return count;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 31;
    const std::string cli = TREVOK_CLI_PATH;
    const auto dir =
        std::filesystem::temp_directory_path() / ("bench_cli_start." + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "show.qlx").string();
    if (const trevok::TStatus saved = trevok::SaveSettingFile(file, trevok::TAlignSetting());
        !saved) {
        std::fprintf(stderr, "bench_cli_start: %s\n", saved.Error().text.c_str());
        return 1;
    }

    const std::vector<std::pair<const char*, std::vector<std::string>>> cases = {
        {"version", {cli, "--version"}}, {"show", {cli, "show", file}}};
    struct TResult {
        double ms = -1, cpuMs = 0, kb = 0;
        int libraries = 0;
    };
    std::vector<TResult> results;
    for (const auto& [name, args] : cases) {
        RunOnce(args);  // warm the page cache
        std::vector<double> ms, cpu, kb;
        for (int i = 0; i < runs; ++i) {
            const TRun r = RunOnce(args);
            if (r.ms < 0) {
                std::fprintf(stderr, "bench_cli_start: trevok-cli %s failed\n", name);
                std::filesystem::remove_all(dir);
                return 1;
            }
            ms.push_back(r.ms);
            cpu.push_back(r.cpuMs);
            kb.push_back(static_cast<double>(r.rssKb));
        }
        results.push_back({trevok::bench::Median(ms), trevok::bench::Median(cpu),
                           trevok::bench::Median(kb), Libraries(args, dir)});
    }
    std::printf(
        "cli-start: version_ms=%.1f rss_kb=%.0f libraries=%d show_ms=%.1f show_rss_kb=%.0f "
        "show_libraries=%d version_cpu_ms=%.1f show_cpu_ms=%.1f runs=%d\n",
        results[0].ms, results[0].kb, results[0].libraries, results[1].ms, results[1].kb,
        results[1].libraries, results[0].cpuMs, results[1].cpuMs, runs);
    std::filesystem::remove_all(dir);
    return 0;
}
