#include <gtest/gtest.h>
#include <QComboBox>

#include "sim/PtyBoxServer.h"
#include "ui/PortList.h"

namespace trevok::ui {
namespace {

TEST(PortList, PreselectsTheFirstAdapterOtherwiseTheSimulator) {
    struct Case {
        QStringList ports;
        QString selected;
    };
    const Case kCases[] = {
        {{}, "Simulator"},
        {{"/dev/ttyS0", "/dev/ttyS1"}, "Simulator"},
        {{"/dev/ttyS0", "/dev/ttyACM0", "/dev/ttyUSB1"}, "/dev/ttyACM0"},
        {{"/dev/ttyUSB3", "/dev/ttyACM0"}, "/dev/ttyUSB3"},
    };
    for (const Case& c : kCases) {
        QComboBox box;
        TPortList list(&box);
        list.Fill(c.ports);
        ASSERT_EQ(box.count(), c.ports.size() + 1);
        EXPECT_EQ(box.itemText(box.count() - 1), "Simulator");
        EXPECT_EQ(box.currentText(), c.selected) << c.ports.join(",").toStdString();
    }
}

TEST(PortList, SimulatorRunsOnlyWhileItsLineIsWanted) {
    QComboBox box;
    TPortList list(&box);
    list.Fill({"/dev/ttyS0"});
    box.setCurrentIndex(0);
    EXPECT_EQ(list.PortToOpen(), "/dev/ttyS0");
    EXPECT_EQ(list.Simulator(), nullptr);

    box.setCurrentIndex(1);
    const std::string path = list.PortToOpen();
    ASSERT_NE(list.Simulator(), nullptr);
    EXPECT_EQ(path, list.Simulator()->SlavePath());
    EXPECT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
    list.PortClosed();
    EXPECT_EQ(list.Simulator(), nullptr);

    box.setCurrentIndex(-1);
    EXPECT_EQ(list.PortToOpen(), "");
}

}  // namespace
}  // namespace trevok::ui
