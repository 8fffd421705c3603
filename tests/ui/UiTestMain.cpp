#include <QApplication>
#include <gtest/gtest.h>

#include "ui/ErrorBox.h"

int main(int argc, char** argv) {
    // Listing the tests at build time must not need a display either.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    trevok::ui::SetApplicationTitle(QStringLiteral("Trevok Align Tool  "));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
