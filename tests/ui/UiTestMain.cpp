#include <gtest/gtest.h>
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "ui/classic/GroupBoxStyle.h"

int main(int argc, char** argv) {
    // Listing the tests at build time must not need a display either.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    trevok::ui::UseClassicGroupBoxStyle();
    // A modal box that no test answers would block the suite: close it after a while.
    QTimer watchdog;
    QPointer<QWidget> lastModal;
    int ticks = 0;
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        ticks = modal && modal == lastModal ? ticks + 1 : 0;
        lastModal = modal;
        if (modal && ticks >= 30) {
            ADD_FAILURE() << "closed a modal box nobody answered: "
                          << modal->metaObject()->className();
            modal->close();
        }
    });
    watchdog.start(500);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
