// Launch to the first frame, peak memory and shared libraries of trevok-align against a bare
// Qt Widgets window of the same size, launched alternately under one X server; how long after
// its first frame the port list is filled; then, if asked, its CPU share while it idles.
// Time and memory are taken in each program once its first frame is painted. The bare window
// shows a line in the program's font; the same window without text is measured beside it, and
// the line in a main window with a menu bar and a status line (the frame around the client
// area) for where the memory goes.
//   bench_startup [runs (9)] [idle-seconds (0)] [--mappings]
// --mappings: then one more launch of the program, the text-less window and the framed one,
// and the resident memory of each mapping where they differ.
// Starts an Xvfb of its own unless BENCH_PLATFORM=offscreen.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

long long NowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

struct Launch {
    double visibleMs = -1;
    double portsMs = -1;  // after the first frame
    long maxRssKb = 0;
    long fileKb = -1;  // resident pages of mapped files at the first frame
    long anonKb = -1;  // the rest: heap, stacks, the window's shared image
    int libraries = -1;
    std::map<std::string, long> mappedKb;  // with --mappings: resident kB by mapping
};

bool reportMappings = false;

std::vector<char*> Environment(bool reportShown) {
    static std::vector<std::string> keep;
    keep.clear();
    const char* platform = std::getenv("BENCH_PLATFORM");
    keep.push_back(std::string("QT_QPA_PLATFORM=") + (platform ? platform : "xcb"));
    if (reportShown) keep.push_back("TREVOK_REPORT_SHOWN=1");
    if (reportShown && reportMappings) keep.push_back("TREVOK_REPORT_MAPPINGS=1");
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("QT_QPA_PLATFORM=", 0) != 0) keep.push_back(*e);
    std::vector<char*> env;
    for (auto& s : keep) env.push_back(s.data());
    env.push_back(nullptr);
    return env;
}

// Starts program; with reportShown it prints "shown <monotonic ns> libraries <n> rss_kb <kB>
// file_kb <kB> anon_kb <kB>" once its first frame is painted (trevok-align then "ports <ns>" once
// its port list is filled) and quits.
Launch LaunchOnce(const std::string& program, const char* argument = nullptr) {
    int out[2];
    if (pipe(out) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    auto env = Environment(true);
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(argument), nullptr};
    const long long start = NowNs();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    Launch l;
    if (rc != 0) {
        close(out[0]);
        return l;
    }
    std::string text;
    char buf[256];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    long long shown = 0, ports = 0;
    int libraries = -1;
    long rssKb = -1, fileKb = -1, anonKb = -1;
    if (const auto at = text.find("shown ");
        at != std::string::npos &&
        std::sscanf(text.c_str() + at, "shown %lld libraries %d rss_kb %ld file_kb %ld anon_kb %ld",
                    &shown, &libraries, &rssKb, &fileKb, &anonKb) >= 2) {
        l.visibleMs = (shown - start) / 1e6;
        l.libraries = libraries;
        l.fileKb = fileKb;
        l.anonKb = anonKb;
    }
    if (const auto at = text.find("ports ");
        at != std::string::npos && std::sscanf(text.c_str() + at, "ports %lld", &ports) == 1 &&
        shown > 0)
        l.portsMs = (ports - shown) / 1e6;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("mapped ", 0) != 0) continue;
        std::istringstream fields(line.substr(7));
        long kb = 0;
        std::string name;
        fields >> kb >> std::ws;
        std::getline(fields, name);
        // The font caches are one file per font folder; together they are one cost.
        if (name.rfind("/var/cache/fontconfig/", 0) == 0) name = "(font caches)";
        l.mappedKb[name] += kb;
    }
    // The peak at the first frame; the whole run's only where the program could not say.
    l.maxRssKb = rssKb > 0 ? rssKb : usage.ru_maxrss;
    return l;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

// CPU ticks (user + system) of a running process.
long long CpuTicks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stoll(field);
        if (i == 15) stime = std::stoll(field);
    }
    return utime + stime;
}

double IdleCpuPercent(const std::string& program, int seconds) {
    auto env = Environment(false);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, env.data()) != 0) return -1;
    std::this_thread::sleep_for(std::chrono::seconds(2));  // past start-up
    const long long before = CpuTicks(pid);
    const long long t0 = NowNs();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const long long used = CpuTicks(pid) - before;
    const double wall = (NowNs() - t0) / 1e9;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return 100.0 * used / static_cast<double>(sysconf(_SC_CLK_TCK)) / wall;
}

// An Xvfb of our own on a free display, which it names through -displayfd; stopped at exit.
struct TXServer {
    pid_t pid = 0;
    bool Start() {
        int fds[2];
        if (pipe(fds) != 0) return false;
        const std::string fd = std::to_string(fds[1]);
        const char* argv[] = {"Xvfb",         "-displayfd", fd.c_str(), "-screen", "0",
                              "1280x1024x24", "-nolisten",  "tcp",      nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const int rc =
            posix_spawnp(&pid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        std::string display;
        char c;
        while (rc == 0 && read(fds[0], &c, 1) == 1 && c != '\n') display += c;
        close(fds[0]);
        if (rc != 0 || display.empty()) return false;
        setenv("DISPLAY", (":" + display).c_str(), 1);
        return true;
    }
    ~TXServer() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
};

// One line per mapping whose resident memory differs by 32 kB or more between the program
// and either yardstick, the largest difference from the text-less window first.
void PrintMappings(const std::string& ours, const std::string& bare) {
    reportMappings = true;
    const Launch o = LaunchOnce(ours), p = LaunchOnce(bare, "--no-text"),
                 f = LaunchOnce(bare, "--frame");
    reportMappings = false;
    std::set<std::string> names;
    for (const Launch* l : {&o, &p, &f})
        for (const auto& entry : l->mappedKb) names.insert(entry.first);
    auto kb = [](const Launch& l, const std::string& name) {
        const auto at = l.mappedKb.find(name);
        return at == l.mappedKb.end() ? 0L : at->second;
    };
    std::vector<std::string> shown;
    for (const std::string& name : names)
        if (std::labs(kb(o, name) - kb(p, name)) >= 32 ||
            std::labs(kb(o, name) - kb(f, name)) >= 32)
            shown.push_back(name);
    std::sort(shown.begin(), shown.end(), [&](const std::string& a, const std::string& b) {
        return kb(o, a) - kb(p, a) > kb(o, b) - kb(p, b);
    });
    for (const std::string& name : shown)
        std::printf("startup-mapped: ours_kb=%ld frame_kb=%ld no_text_kb=%ld name=%s\n",
                    kb(o, name), kb(f, name), kb(p, name), name.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    bool mappings = false;
    std::vector<const char*> numbers;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--mappings")
            mappings = true;
        else
            numbers.push_back(argv[i]);
    }
    const int runs = numbers.size() > 0 ? std::atoi(numbers[0]) : 9;
    const int idleSeconds = numbers.size() > 1 ? std::atoi(numbers[1]) : 0;
    const std::string ours = TREVOK_ALIGN_PATH, bare = BARE_WINDOW_PATH;
    const char* platform = std::getenv("BENCH_PLATFORM");
    TXServer x;
    if (!(platform && std::string(platform) == "offscreen") && !x.Start()) {
        std::fprintf(stderr, "bench_startup: cannot start Xvfb\n");
        return 1;
    }

    LaunchOnce(ours);  // warm the page cache and write the first-start files
    LaunchOnce(bare);
    LaunchOnce(bare, "--no-text");
    LaunchOnce(bare, "--frame");
    std::vector<double> oursMs, bareMs, oursKb, bareKb, portsMs, plainMs, plainKb;
    // Resident memory at the first frame, all and by kind: ours, bare, text-less, framed.
    std::vector<double> rssKb[4], fileKb[4], anonKb[4];
    int libraries = 0, bareLibraries = 0;
    for (int i = 0; i < runs; ++i) {
        const Launch o = LaunchOnce(ours), b = LaunchOnce(bare), p = LaunchOnce(bare, "--no-text"),
                     f = LaunchOnce(bare, "--frame");
        if (o.visibleMs < 0 || b.visibleMs < 0 || p.visibleMs < 0 || f.visibleMs < 0 ||
            o.portsMs < 0) {
            std::fprintf(stderr, "bench_startup: a window did not report its first paint\n");
            return 1;
        }
        oursMs.push_back(o.visibleMs);
        bareMs.push_back(b.visibleMs);
        portsMs.push_back(o.portsMs);
        oursKb.push_back(static_cast<double>(o.maxRssKb));
        bareKb.push_back(static_cast<double>(b.maxRssKb));
        plainMs.push_back(p.visibleMs);
        plainKb.push_back(static_cast<double>(p.maxRssKb));
        int k = 0;
        for (const Launch* l : {&o, &b, &p, &f}) {
            rssKb[k].push_back(static_cast<double>(l->maxRssKb));
            fileKb[k].push_back(static_cast<double>(l->fileKb));
            anonKb[k++].push_back(static_cast<double>(l->anonKb));
        }
        libraries = std::max(libraries, o.libraries);
        bareLibraries = std::max(bareLibraries, b.libraries);
    }
    const double om = Median(oursMs), bm = Median(bareMs), ok = Median(oursKb), bk = Median(bareKb);
    const double pm = Median(plainMs), pk = Median(plainKb);
    std::printf(
        "startup: ratio=%.2f rss_ratio=%.2f ports_ms=%.1f libraries=%d ours_ms=%.1f "
        "bare_ms=%.1f ours_rss_kb=%.0f bare_rss_kb=%.0f bare_libraries=%d no_text_ratio=%.2f "
        "no_text_rss_ratio=%.2f no_text_ms=%.1f no_text_rss_kb=%.0f runs=%d platform=%s\n",
        om / bm, ok / bk, Median(portsMs), libraries, om, bm, ok, bk, bareLibraries, om / pm,
        ok / pk, pm, pk, runs, platform ? platform : "xcb");
    // Where the difference in memory lies: pages of files (libraries, fonts, font caches,
    // mostly shared with other programs) or the program's own (heap, stacks, the image); and
    // how much of it a frame of menus and a status line alone takes.
    std::printf(
        "startup-rss: ours_file_kb=%.0f ours_anon_kb=%.0f bare_file_kb=%.0f bare_anon_kb=%.0f "
        "no_text_file_kb=%.0f no_text_anon_kb=%.0f frame_rss_kb=%.0f frame_file_kb=%.0f "
        "frame_anon_kb=%.0f frame_rss_ratio=%.2f\n",
        Median(fileKb[0]), Median(anonKb[0]), Median(fileKb[1]), Median(anonKb[1]),
        Median(fileKb[2]), Median(anonKb[2]), Median(rssKb[3]), Median(fileKb[3]),
        Median(anonKb[3]), Median(rssKb[0]) / Median(rssKb[3]));
    if (mappings) PrintMappings(ours, bare);
    if (idleSeconds > 0)
        std::printf("idle: cpu_percent=%.3f seconds=%d\n", IdleCpuPercent(ours, idleSeconds),
                    idleSeconds);
    return 0;
}
