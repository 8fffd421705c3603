// Window tests under a window manager: Xvfb and openbox are started for the run, the
// application connects to them, and everything is stopped again at the end.
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "X11Session.h"
#include "ui/classic/GroupBoxStyle.h"

using trevok::ui::testing::gSkipReason;
using trevok::ui::testing::X11Session;

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    std::unique_ptr<X11Session> session;
    if (::testing::GTEST_FLAG(list_tests)) {
        gSkipReason = "listing only";
    } else {
        session = std::make_unique<X11Session>();
        gSkipReason = session->Failure();
    }
    if (gSkipReason.empty()) {
        qputenv("DISPLAY", QByteArray::fromStdString(session->Display()));
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int result = 0;
    {
        // Gone before the display it talks to.
        QApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("trevok-align"));
        trevok::ui::UseClassicGroupBoxStyle();
        result = RUN_ALL_TESTS();
    }
    return result;
}
