// The yardstick of the start-up benchmark: a bare Qt Widgets window of the main window's
// size, reporting its first frame exactly as trevok-align does under the benchmark. It shows
// one line of text in the program's window font, so that both pay for setting up a font and
// shaping text; with --no-text it shows nothing at all.
#include <QApplication>
#include <QLabel>
#include <QWidget>
#include <cstring>

#include "ui/classic/FirstPaintReporter.h"

int main(int argc, char** argv) {
    const bool text = !(argc > 1 && std::strcmp(argv[1], "--no-text") == 0);
    QApplication app(argc, argv);
    QWidget w;
    w.setFixedSize(762, 336);
    if (text) {
        // The family and size trevok-align's window asks for.
        QFont font(QStringLiteral("Segoe UI"));
        font.setPixelSize(11);
        w.setFont(font);
        (new QLabel(QStringLiteral("Alignment Tool"), &w))->move(8, 8);
    }
    w.installEventFilter(new trevok::ui::FirstPaintReporter(&w));
    w.show();
    return QApplication::exec();
}
