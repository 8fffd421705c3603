/*
 * Drives TPortList, which fills a QComboBox with the system's ports followed by two fixed lines,
 * "Simulator" and "Other port...". The first tests fill the list by hand and check which line ends
 * up selected and what PortToOpen returns for it. The later ones use LiveList, whose callbacks
 * feed the list from plain members, so a test changes a member and then asks for a refresh. The
 * box shows captions while SelectedPath and PortToOpen deal in bare paths, so the checks keep the
 * two apart. Ports that have to exist are pseudo-terminals of a PtyBoxServer.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <memory>

#include "sim/PtyBoxServer.h"
#include "support/Must.h"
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
    // A remembered port wins if it is listed; otherwise the first ttyUSB or ttyACM entry in list
    // order is taken, so ttyUSB3 ahead of ttyACM0 gives ttyUSB3 and the reverse order gives
    // ttyACM0. A plain ttyS port is not picked unasked: two of them alone still give the
    // simulator.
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
        // Comes before Fill, which makes the selection.
        list.SetRememberedPort(c.remembered);
        list.Fill(c.ports);
        // Two more than the ports given: the fixed lines are there even for an empty list, and the
        // nonexistent remembered port adds no line of its own.
        ASSERT_EQ(box.count(), c.ports.size() + 2);
        EXPECT_EQ(box.itemText(box.count() - 2), "Simulator");
        EXPECT_EQ(box.itemText(box.count() - 1), "Other port...");
        EXPECT_EQ(box.currentText(), c.selected) << c.ports.join(",").toStdString();
    }
}

TEST(PortList, EntriesNameTheAdapterButConnectOpensThePath) {
    QComboBox box;
    TPortList list(&box);
    // Naming the vector type picks the overload that carries the adapter's texts; the QStringList
    // one takes bare paths. Empty texts leave the path alone as the caption, without blanks or
    // brackets.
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
    // Fill chose the simulator here, as ttyS0 is no adapter, so the serial port has to be picked
    // by hand.
    box.setCurrentIndex(0);
    EXPECT_EQ(list.PortToOpen(), "/dev/ttyS0");
    EXPECT_EQ(list.Simulator(), nullptr);

    box.setCurrentIndex(1);
    // PortToOpen does more than look up a path: on the simulator's line it starts the simulator
    // and returns the pseudo-terminal to open. Simulator() is null before this call and again
    // after PortClosed.
    const std::string path = list.PortToOpen();
    ASSERT_NE(list.Simulator(), nullptr);
    EXPECT_EQ(path, list.Simulator()->SlavePath());
    // rfind with position 0 can match at the start alone, so this is a prefix test.
    EXPECT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
    list.PortClosed();
    EXPECT_EQ(list.Simulator(), nullptr);

    // Index -1 is a combo box with nothing selected.
    box.setCurrentIndex(-1);
    EXPECT_EQ(list.PortToOpen(), "");
    box.setCurrentIndex(box.count() - 1);  // "Other port..." opens nothing by itself
    EXPECT_EQ(list.PortToOpen(), "");
}

// The live list: a fake system whose ports the test changes, in a watched folder of its own.
struct LiveList {
    QTemporaryDir devices;
    QComboBox box;
    // Declared after box, so that it is built on a live combo box and destroyed before it.
    TPortList list{&box};
    // What the fake system reports when asked. Changing it is not noticed by itself; Plug also
    // touches the watched folder.
    std::vector<TPortInfo> system;
    bool open = false;
    QString typed;
    int enumerations = 0;
    int asked = 0;

    LiveList() {
        list.SetWatchedFolders({devices.path()});
        list.Fill(system);
        // The callbacks read the members at the time of the call, so a test can change system,
        // open or typed after construction. They capture this, so the struct has to stay where it
        // was built.
        list.Follow(
            [this] {
                ++enumerations;
                return system;
            },
            [this] { return open; },
            [this] {
                ++asked;
                return typed;
            });
    }
    // Adds the port to the fake system and leaves an empty file of the same name in the watched
    // folder, /dev/ttyUSB7 becoming ttyUSB7 there. That file is the change RefreshIfChanged can
    // see.
    void Plug(const QString& path) {
        system.push_back({path, "Adapter", ""});
        QFile(devices.path() + "/" + QFileInfo(path).fileName()).open(QIODevice::WriteOnly);
    }
    // setCurrentIndex does not emit activated, which Qt keeps for choices by the user, so the
    // signal is sent by hand.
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
    // The new port goes in above the simulator, whose index moves from 0 to 1. The selection has
    // to follow the entry, not the number.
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
    // Nothing was plugged in since the line closed: the change seen while it was open must still
    // count as news, or ttyUSB8 would not appear.
    live.list.RefreshIfChanged();
    EXPECT_EQ(live.box.count(), 4);
    EXPECT_EQ(live.box.currentText(), "Simulator");
}

TEST(PortList, OtherPortTakesAPathAndKeepsItListedWhileItExists) {
    LiveList live;
    // No file goes into the watched folder, so the test calls Refresh, which asks the system
    // regardless.
    live.system.push_back({"/dev/ttyS0", "", ""});
    live.list.Refresh();
    live.Activate(0);

    // Held by pointer so that the test can take the pseudo-terminal away halfway through.
    auto box = std::make_unique<sim::PtyBoxServer>();
    Must(box->Start());
    const QString pty = QString::fromStdString(box->SlavePath());

    live.typed = "";  // cancelled: the selection goes back
    live.Activate(live.box.count() - 1);
    EXPECT_EQ(live.box.currentText(), "/dev/ttyS0");

    // Blanks around a typed path are dropped before it is listed and opened.
    live.typed = "  " + pty + " ";
    live.Activate(live.box.count() - 1);
    EXPECT_EQ(live.box.currentText(), pty);
    EXPECT_EQ(live.list.PortToOpen(), pty.toStdString());
    live.list.Refresh();
    EXPECT_EQ(live.box.currentText(), pty) << "a refresh keeps a given path";

    // Gone with its pseudo-terminal, but still the user's choice: listed as missing, never
    // swapped for the simulator behind the user's back.
    box->Stop();
    box.reset();
    // The watched folder is untouched here; what has changed is the chosen path itself.
    live.list.RefreshIfChanged();
    EXPECT_EQ(live.box.currentText(), pty + " (not found)");
    EXPECT_EQ(live.list.PortToOpen(), pty.toStdString());
    live.Activate(0);
    live.list.Refresh();
    // Looked up by the item's data, the bare path, so a "(not found)" in the caption could not
    // hide it.
    EXPECT_EQ(live.box.findData(pty), -1) << "dropped once another port is picked";
}

TEST(PortList, ATypedPathThatDoesNotExistStaysSelectedUntilAnotherIsPicked) {
    LiveList live;
    live.system.push_back({"/dev/ttyS0", "", ""});
    live.list.Refresh();
    live.typed = "/nonexistent/ttyUSB9";
    live.Activate(live.box.count() - 1);
    EXPECT_EQ(live.box.currentText(), "/nonexistent/ttyUSB9 (not found)");
    // The looks the list takes on its own (a second's timer, the device folders) keep it.
    for (int i = 0; i < 3; ++i) {
        live.list.RefreshIfChanged();
        live.list.Refresh();
        live.list.FillFromSystem(live.system);
    }
    EXPECT_EQ(live.list.SelectedPath(), "/nonexistent/ttyUSB9");
    EXPECT_EQ(live.list.PortToOpen(), "/nonexistent/ttyUSB9");
    EXPECT_EQ(live.list.Simulator(), nullptr);
    // The new wording reaches the line already shown without another refresh; %1 stands for the
    // path.
    live.list.SetMissingCaption("%1 (fehlt)");
    EXPECT_EQ(live.box.currentText(), "/nonexistent/ttyUSB9 (fehlt)");

    // An adapter that is unplugged while selected stays too.
    live.Activate(live.box.findData("/dev/ttyS0"));
    live.system.clear();
    live.list.Refresh();
    EXPECT_EQ(live.list.SelectedPath(), "/dev/ttyS0");
    // A missing port is kept for as long as it is selected. Picking ttyS0 gave up the typed path,
    // so the refresh drops it.
    EXPECT_EQ(live.box.findData("/nonexistent/ttyUSB9"), -1);
}

// Browsing the closed list with the keys or the wheel only moves the selection; the path dialog
// opens when "Other port..." is chosen with Enter.
TEST(PortList, BrowsingOntoOtherPortAsksNothingUntilEnter) {
    LiveList live;
    live.system.push_back({"/dev/ttyS0", "", ""});
    live.list.Refresh();
    live.box.setCurrentIndex(live.box.findText("Simulator"));
    live.typed = "";
    // Qt emits activated for arrow keys and wheel steps on a closed combo box too, so that signal
    // alone cannot tell browsing from choosing.
    QTest::keyClick(&live.box, Qt::Key_Down);
    EXPECT_EQ(live.box.currentText(), "Other port...");
    EXPECT_EQ(live.asked, 0);
    QTest::keyClick(&live.box, Qt::Key_Up);
    EXPECT_EQ(live.box.currentText(), "Simulator");
    // An angle delta of -120 is one wheel notch downwards, which moves the selection by one line.
    QWheelEvent down(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&live.box, &down);
    EXPECT_EQ(live.box.currentText(), "Other port...");
    EXPECT_EQ(live.asked, 0);

    QTest::keyClick(&live.box, Qt::Key_Return);
    EXPECT_EQ(live.asked, 1);
    EXPECT_EQ(live.box.currentText(), "Simulator") << "cancelled: back where it was";
    live.typed = "/dev/ttyTYPED";
    live.Activate(live.box.count() - 1);  // a click in the open list
    EXPECT_EQ(live.asked, 2);
    EXPECT_EQ(live.list.SelectedPath(), "/dev/ttyTYPED");
}

TEST(PortList, TheWholePathAndTheAdapterShowWhereThePointerRests) {
    QComboBox box;
    TPortList list(&box);
    const QString path = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    list.Fill(std::vector<TPortInfo>{{path, "FT232R USB UART", "A50285BI"}});
    box.setCurrentIndex(0);
    // The serial number is left out of the tool tip.
    EXPECT_EQ(box.toolTip(), path + "\nFT232R USB UART");
    EXPECT_EQ(box.itemData(0, Qt::ToolTipRole).toString(), box.toolTip());
}

TEST(PortList, TheRememberedPortIsListedWhileItExists) {
    // The pseudo-terminal exists but is missing from the ports given to Fill. It is listed all the
    // same and beats the adapter ttyUSB0, unlike the nonexistent path in the first test.
    sim::PtyBoxServer server;
    Must(server.Start());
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
