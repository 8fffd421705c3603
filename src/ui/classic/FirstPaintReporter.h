#pragma once
// For bench/StartupBench: once a window's first frame is painted and flushed, prints the
// monotonic time, how many shared libraries the process holds, its peak resident memory so
// far and how its resident memory splits into pages of files and the rest ("shown <ns>
// libraries <n> rss_kb <kB> file_kb <kB> anon_kb <kB>"), and quits the application unless
// told to wait (trevok-align waits for its port list, "ports <ns>"). Read at that moment in
// both programs, not at their exit, which comes later for the program that waits.
// With TREVOK_REPORT_MAPPINGS set as well, a line "mapped <kB> <name>" follows for each
// mapped file (the program's own as "(program)") and "(anonymous)" for the rest, so the
// benchmark can say where the memory goes.
// The program installs it only when TREVOK_REPORT_SHOWN is set; the benchmark's bare
// yardstick window installs it always, so both report alike.
#include <time.h>

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace trevok::ui {

class FirstPaintReporter : public QObject {
public:
    explicit FirstPaintReporter(QObject* parent, bool quitAfterPaint = true)
        : QObject(parent), quitAfterPaint_(quitAfterPaint) {}

    static long long NowNs() {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
    }
    // Shared objects mapped into this process.
    static int LoadedLibraries() {
        std::ifstream maps("/proc/self/maps");
        std::set<std::string> files;
        for (std::string line; std::getline(maps, line);) {
            const auto slash = line.find('/');
            if (slash != std::string::npos && line.find(".so", slash) != std::string::npos)
                files.insert(line.substr(slash));
        }
        return static_cast<int>(files.size());
    }

    // The peak resident memory so far (VmHWM), in kB; -1 where it cannot be read.
    static long PeakResidentKb() {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
        return -1;
    }

    // The current resident memory split into pages of mapped files (libraries, fonts, font
    // caches) and the rest (heap, stacks, the window's shared image), in kB; -1 where unknown.
    struct TResidentSplit {
        long fileKb = -1;
        long anonKb = -1;
    };
    static TResidentSplit ResidentSplit() {
        std::ifstream status("/proc/self/status");
        TResidentSplit split;
        long anon = -1, shmem = 0;
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("RssFile:", 0) == 0) split.fileKb = std::stol(line.substr(8));
            if (line.rfind("RssAnon:", 0) == 0) anon = std::stol(line.substr(8));
            if (line.rfind("RssShmem:", 0) == 0) shmem = std::stol(line.substr(9));
        }
        if (anon >= 0) split.anonKb = anon + shmem;
        return split;
    }

    // The current resident kB of each mapping name, from /proc/self/smaps.
    static std::map<std::string, long> ResidentByMapping() {
        const std::string self = QCoreApplication::applicationFilePath().toStdString();
        std::map<std::string, long> kb;
        std::ifstream smaps("/proc/self/smaps");
        std::string name;
        for (std::string line; std::getline(smaps, line);) {
            std::istringstream fields(line);
            std::string first;
            fields >> first;
            if (first.find('-') != std::string::npos && first.find(':') == std::string::npos) {
                std::string perms, offset, device, inode;
                fields >> perms >> offset >> device >> inode >> std::ws;
                std::getline(fields, name);
                if (name.empty() || name[0] == '[')
                    name = "(anonymous)";
                else if (name == self)
                    name = "(program)";
            } else if (first == "Rss:") {
                long value = 0;
                fields >> value;
                kb[name] += value;
            }
        }
        return kb;
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !reported_) {
            reported_ = true;
            // The window's own paint comes before its children's and the flush: the frame is
            // complete when the event loop next gets round to posted work.
            QTimer::singleShot(0, this, [this] {
                const long long at = NowNs();
                const TResidentSplit split = ResidentSplit();
                std::printf("shown %lld libraries %d rss_kb %ld file_kb %ld anon_kb %ld\n", at,
                            LoadedLibraries(), PeakResidentKb(), split.fileKb, split.anonKb);
                if (std::getenv("TREVOK_REPORT_MAPPINGS"))
                    for (const auto& [name, kb] : ResidentByMapping())
                        std::printf("mapped %ld %s\n", kb, name.c_str());
                std::fflush(stdout);
                if (quitAfterPaint_) QApplication::quit();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool quitAfterPaint_;
    bool reported_ = false;
};

}  // namespace trevok::ui
