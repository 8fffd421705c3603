#pragma once
// For bench/StartupBench: prints the monotonic time of a window's first paint ("shown <ns>")
// and quits the application. The program installs it only when TREVOK_REPORT_SHOWN is set;
// the benchmark's bare yardstick window installs it always, so both report alike.
#include <time.h>

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <cstdio>

namespace trevok::ui {

class FirstPaintReporter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !reported_) {
            reported_ = true;
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            std::printf("shown %lld\n",
                        static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, &QApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool reported_ = false;
};

}  // namespace trevok::ui
