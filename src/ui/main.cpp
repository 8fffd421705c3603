// The window program. Of its own it takes only --version and --help, answered before any
// window (or display) is needed.
#include <time.h>

#include <QApplication>
#include <thread>
#ifdef TREVOK_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/AppPaths.h"
#include "trevok_version.h"
#include "ui/classic/ApplicationTitle.h"
#include "ui/classic/ErrorBox.h"
#include "ui/classic/FirstPaintReporter.h"
#include "ui/classic/GroupBoxStyle.h"
#include "ui/classic/MainWindow.h"
#include "ui/diagram/DiagramWindow.h"
#include "ui/frame/MainFrame.h"

namespace {

// For bench/StartupBench: the first paint, then the port list filled, then quit.
void ReportFirstPaintIfAsked(trevok::ui::TMainFrame& frame) {
    using trevok::ui::FirstPaintReporter;
    if (!std::getenv("TREVOK_REPORT_SHOWN")) return;
    frame.installEventFilter(new FirstPaintReporter(&frame, false));
    frame.Form1().PortList().SetFilledFromSystem([] {
        std::printf("ports %lld\n", FirstPaintReporter::NowNs());
        std::fflush(stdout);
        QTimer::singleShot(0, qApp, &QApplication::quit);
    });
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
#ifdef TREVOK_HAVE_FONTCONFIG
    // Loading the font configuration is a third of the start-up work and the application
    // object does not need it yet: it runs beside that and is ready when the window asks.
    std::thread fontConfig([] { FcInit(); });
#endif
    QApplication app(argc, argv);
    using namespace trevok::ui;
    QApplication::setApplicationName(QStringLiteral("trevok-align"));
    UseClassicGroupBoxStyle();
    // Dialogs in the window's face, at the system's size: start-up then looks up one face, not
    // two.
    QFont font = QApplication::font();
    font.setFamilies({TForm1::WindowFont().family()});
    QApplication::setFont(font);
    // For what goes wrong before or after the window, which reports everything else itself.
    const TErrorBox errorBox(MessageBoxTitle());
    // UI.INI and SYSTEM.INI: beside the program when it is portable, else in ~/.config.
    const std::string configDir = trevok::ConfigDirectory();
    if (const trevok::TStatus made = trevok::EnsureDirectory(configDir); !made)
        errorBox.Show(QString::fromStdString(made.Error().text));
#ifdef TREVOK_HAVE_FONTCONFIG
    fontConfig.join();
#endif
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
