#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "sim/PtyBoxServer.h"
#include "ui/frame/PortList.h"

namespace trevok::ui {
namespace {

QStringList Texts(const QComboBox& box) {
    QStringList texts;
    for (int i = 0; i < box.count(); ++i) texts << box.itemText(i);
    return texts;
}

TEST(PortList, PreselectsTheRememberedPortElseTheFirstAdapterElseTheSimulator) {
    struct Case {
        QStringList ports;
        QString remembered;
        QString selected;
    };
    const Case kCases[] = {
        {{}, "", "Simulator"},
        {{"/dev/ttyS0", "/dev/ttyS1"}, "", "Simulator"},
        {{"/dev/ttyS0", "/dev/ttyACM0", "/dev/ttyUSB1"}, "", "/dev/ttyACM0"},
        {{"/dev/ttyUSB3", "/dev/ttyACM0"}, "", "/dev/ttyUSB3"},
        {{"/dev/ttyS0", "/dev/ttyUSB3", "/dev/ttyACM0"}, "/dev/ttyACM0", "/dev/ttyACM0"},
        {{"/dev/ttyS0", "/dev/ttyUSB3"}, "/dev/ttyS0", "/dev/ttyS0"},
        // A remembered port the system does not list and that does not exist: rules as usual.
        {{"/dev/ttyS0", "/dev/ttyUSB3"}, "/nonexistent/ttyGONE", "/dev/ttyUSB3"},
    };
    for (const Case& c : kCases) {
        QComboBox box;
        TPortList list(&box);
        list.SetRememberedPort(c.remembered);
        list.Fill(c.ports);
        ASSERT_EQ(box.count(), c.ports.size() + 2);
        EXPECT_EQ(box.itemText(box.count() - 2), "Simulator");
        EXPECT_EQ(box.itemText(box.count() - 1), "Other port...");
        EXPECT_EQ(box.currentText(), c.selected) << c.ports.join(",").toStdString();
    }
}

TEST(PortList, EntriesNameTheAdapterButConnectOpensThePath) {
    QComboBox box;
    TPortList list(&box);
    list.Fill(std::vector<TPortInfo>{{"/dev/ttyUSB0", "FT232R USB UART", "A50285BI"},
                                     {"/dev/ttyS0", "", ""}});
    EXPECT_EQ(Texts(box), (QStringList{"/dev/ttyUSB0  FT232R USB UART (A50285BI)", "/dev/ttyS0",
                                       "Simulator", "Other port..."}));
    EXPECT_EQ(list.PortToOpen(), "/dev/ttyUSB0");
    EXPECT_EQ(list.SelectedPath(), "/dev/ttyUSB0");
}

TEST(PortList, SimulatorRunsOnlyWhileItsLineIsWanted) {
    QComboBox box;
    TPortList list(&box);
    list.Fill(QStringList{"/dev/ttyS0"});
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
    box.setCurrentIndex(box.count() - 1);  // "Other port..." opens nothing by itself
    EXPECT_EQ(list.PortToOpen(), "");
}

// The live list: a fake system whose ports the test changes, in a watched folder of its own.
struct LiveList {
    QTemporaryDir devices;
    QComboBox box;
    TPortList list{&box};
    std::vector<TPortInfo> system;
    bool open = false;
    QString typed;
    int enumerations = 0;

    LiveList() {
        list.SetWatchedFolders({devices.path()});
        list.Fill(system);
        list.Follow(
            [this] {
                ++enumerations;
                return system;
            },
            [this] { return open; }, [this] { return typed; });
    }
    void Plug(const QString& path) {
        system.push_back({path, "Adapter", ""});
        QFile(devices.path() + "/" + QFileInfo(path).fileName()).open(QIODevice::WriteOnly);
    }
    void Activate(int index) {
        box.setCurrentIndex(index);
        emit box.activated(index);
    }
};

TEST(PortList, APortPluggedInLaterShowsUpAndTheSelectionStays) {
    LiveList live;
    live.list.RefreshIfChanged();
    EXPECT_EQ(live.enumerations, 0) << "nothing changed: the system is not asked";
    live.Activate(live.box.findText("Simulator"));

    live.Plug("/dev/ttyUSB7");
    live.list.RefreshIfChanged();
    EXPECT_EQ(live.enumerations, 1);
    EXPECT_EQ(Texts(live.box),
              (QStringList{"/dev/ttyUSB7  Adapter", "Simulator", "Other port..."}));
    EXPECT_EQ(live.box.currentText(), "Simulator");

    // While a line is open the list stands still.
    live.open = true;
    live.Plug("/dev/ttyUSB8");
    live.list.RefreshIfChanged();
    live.list.Refresh();
    EXPECT_EQ(live.box.count(), 3);
    live.open = false;
    live.list.RefreshIfChanged();
    EXPECT_EQ(live.box.count(), 4);
    EXPECT_EQ(live.box.currentText(), "Simulator");
}

TEST(PortList, OtherPortTakesAPathAndKeepsItListedWhileItExists) {
    LiveList live;
    live.system.push_back({"/dev/ttyS0", "", ""});
    live.list.Refresh();
    live.Activate(0);

    auto box = std::make_unique<sim::PtyBoxServer>();
    box->Start();
    const QString pty = QString::fromStdString(box->SlavePath());

    live.typed = "";  // cancelled: the selection goes back
    live.Activate(live.box.count() - 1);
    EXPECT_EQ(live.box.currentText(), "/dev/ttyS0");

    live.typed = "  " + pty + " ";
    live.Activate(live.box.count() - 1);
    EXPECT_EQ(live.box.currentText(), pty);
    EXPECT_EQ(live.list.PortToOpen(), pty.toStdString());
    live.list.Refresh();
    EXPECT_EQ(live.box.currentText(), pty) << "a refresh keeps a given path";

    box->Stop();
    box.reset();
    live.list.RefreshIfChanged();
    EXPECT_EQ(live.box.findText(pty), -1) << "gone with its pseudo-terminal";
    EXPECT_EQ(live.box.currentText(), "Simulator");
}

TEST(PortList, TheRememberedPortIsListedWhileItExists) {
    sim::PtyBoxServer server;
    server.Start();
    const QString pty = QString::fromStdString(server.SlavePath());
    QComboBox box;
    TPortList list(&box);
    list.SetRememberedPort(pty);
    list.Fill(QStringList{"/dev/ttyUSB0"});
    EXPECT_EQ(box.currentText(), pty);
    EXPECT_EQ(list.PortToOpen(), pty.toStdString());
}

}  // namespace
}  // namespace trevok::ui
