// The window program. It takes no command-line arguments of its own.
#include <QApplication>

#include "ui/DiagramWindow.h"
#include "ui/ErrorBox.h"
#include "ui/MainWindow.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    using namespace trevok::ui;
    SetApplicationTitle(QStringLiteral("Trevok Align Tool  "));
    QApplication::setApplicationName(QStringLiteral("trevok-align"));
    InstallErrorBoxReporter();
    try {
        TForm1 form1;
        form1.show();
        QApplication::exec();
    } catch (...) {
        ShowErrorBox(CurrentExceptionMessage());
    }
    return 0;
}
