// The yardstick of the start-up benchmark: a bare Qt Widgets window of the main window's
// size, reporting its first frame exactly as trevok-align does under the benchmark. It shows
// one line of text in the program's window font, so that both pay for setting up a font and
// shaping text; with --no-text it shows nothing at all; with --frame the line sits in a main
// window with a menu bar of five menus and a status line, as trevok-align's frame has, so
// what is left beside it is the client area's controls and the program's own code and data.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QWidget>
#include <cstring>

#include "ui/classic/FirstPaintReporter.h"

namespace {

QFont WindowFont() {
    // The family and size trevok-align's window asks for.
    QFont font(QStringLiteral("Segoe UI"));
    font.setPixelSize(11);
    return font;
}

int FramedWindow() {
    QMainWindow window;
    window.setFont(WindowFont());
    auto* client = new QWidget;
    client->setFixedSize(762, 336);
    (new QLabel(QStringLiteral("Alignment Tool"), client))->move(8, 8);
    window.setCentralWidget(client);
    for (const char* title : {"&File", "&Edit", "&Box", "&View", "&Help"}) {
        QMenu* menu = window.menuBar()->addMenu(QString::fromLatin1(title));
        for (int i = 1; i <= 4; ++i) menu->addAction(QStringLiteral("Item %1").arg(i));
    }
    window.statusBar()->setSizeGripEnabled(false);
    window.statusBar()->addWidget(new QLabel(QStringLiteral("Not connected")), 1);
    window.installEventFilter(new trevok::ui::FirstPaintReporter(&window));
    window.show();
    return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
    const char* mode = argc > 1 ? argv[1] : "";
    QApplication app(argc, argv);
    if (std::strcmp(mode, "--frame") == 0) return FramedWindow();
    const bool text = std::strcmp(mode, "--no-text") != 0;
    QWidget w;
    w.setFixedSize(762, 336);
    if (text) {
        w.setFont(WindowFont());
        (new QLabel(QStringLiteral("Alignment Tool"), &w))->move(8, 8);
    }
    w.installEventFilter(new trevok::ui::FirstPaintReporter(&w));
    w.show();
    return QApplication::exec();
}
