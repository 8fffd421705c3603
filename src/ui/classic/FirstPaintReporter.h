#pragma once
// For bench/StartupBench: prints the monotonic time of a window's first paint and how many
// shared libraries the process holds then ("shown <ns> libraries <n>"), and quits the
// application unless told to wait (trevok-align waits for its port list, "ports <ns>").
// The program installs it only when TREVOK_REPORT_SHOWN is set; the benchmark's bare
// yardstick window installs it always, so both report alike.
#include <time.h>

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <cstdio>
#include <fstream>
#include <set>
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

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !reported_) {
            reported_ = true;
            const long long at = NowNs();
            std::printf("shown %lld libraries %d\n", at, LoadedLibraries());
            std::fflush(stdout);
            if (quitAfterPaint_) QTimer::singleShot(0, qApp, &QApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool quitAfterPaint_;
    bool reported_ = false;
};

}  // namespace trevok::ui
