// The yardstick of the start-up benchmark: a bare Qt Widgets window of the main window's
// size, reporting when it is first painted exactly as trevok-align does under the benchmark.
#include <QApplication>
#include <QWidget>

#include "ui/classic/FirstPaintReporter.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget w;
    w.setFixedSize(762, 336);
    w.installEventFilter(new trevok::ui::FirstPaintReporter(&w));
    w.show();
    return QApplication::exec();
}
