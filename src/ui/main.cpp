// The window program. Of its own it takes only --version and --help, answered before any
// window (or display) is needed.
#include <time.h>

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/AppPaths.h"
#include "trevok_version.h"
#include "ui/ApplicationTitle.h"
#include "ui/DiagramWindow.h"
#include "ui/ErrorBox.h"
#include "ui/MainFrame.h"
#include "ui/MainWindow.h"

namespace {

// For bench/StartupBench: with TREVOK_REPORT_SHOWN set, print the monotonic time of the
// window's first paint and quit.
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

void ReportFirstPaintIfAsked(QWidget& window) {
    if (std::getenv("TREVOK_REPORT_SHOWN"))
        window.installEventFilter(new FirstPaintReporter(&window));
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::puts("trevok-align " TREVOK_VERSION_STRING);
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::puts(
                "Usage: trevok-align [--version] [--help]\n\n"
                "The alignment tool of the Trevok box. It opens its window; the box, the\n"
                "port and the language are chosen there. See man trevok-align.");
            return 0;
        }
    }
    QApplication app(argc, argv);
    using namespace trevok::ui;
    QApplication::setApplicationName(QStringLiteral("trevok-align"));
    // For what goes wrong before or after the window, which reports everything else itself.
    const TErrorBox errorBox(MessageBoxTitle());
    // UI.INI and SYSTEM.INI: beside the program when it is portable, else in ~/.config.
    const std::string configDir = trevok::ConfigDirectory();
    std::string folderError;
    if (!trevok::EnsureDirectory(configDir, folderError))
        errorBox.Show(QString::fromStdString(folderError));
    try {
        TMainFrame frame(configDir);
        ReportFirstPaintIfAsked(frame);
        frame.show();
        QApplication::exec();
    } catch (...) {
        errorBox.Show(CurrentExceptionMessage());
    }
    return 0;
}
