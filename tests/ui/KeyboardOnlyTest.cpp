// The window by keyboard alone: connect, read, write, the camera dialog (run and stop an
// operation) and the site panel, each opened and closed, with key events only.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "UiTestSupport.h"
#include "files/SiteFile.h"
#include "sim/PtyBoxServer.h"
#include "support/Must.h"
#include "ui/camera/CameraAlignDialog.h"
#include "ui/camera/CameraAlignItem.h"
#include "ui/camera/CameraView.h"
#include "ui/frame/MainFrame.h"
#include "ui/site/SitePanel.h"
#include "ui/site/WallAlignDialog.h"

namespace trevok::ui::testing {
namespace {

QChar Mnemonic(const QString& text) {
    const qsizetype at = text.indexOf(QLatin1Char('&'));
    return at >= 0 && at + 1 < text.size() ? text[at + 1].toLower() : QChar();
}

QString Plain(QString text) { return text.remove(QLatin1Char('&')); }

Qt::Key KeyOf(QChar c) { return static_cast<Qt::Key>(c.toUpper().unicode()); }

// Tab (from whatever has the focus in target's window) until target has the focus.
bool TabTo(QWidget* target) {
    for (int i = 0; i < 300 && !target->hasFocus(); ++i) {
        QWidget* at = QApplication::focusWidget();
        QTest::keyClick(at ? at : target->window(), Qt::Key_Tab);
    }
    return target->hasFocus();
}

// Alt and the menu's mnemonic, then the item's mnemonic, as a user does. Returns once the
// item's action has run (a modal dialog it opens has closed again).
void ChooseMenuItem(TMainFrame& frame, QMenu& menu, const QString& item) {
    // Offscreen has no window manager to hand the focus back when a menu or dialog closes.
    if (QApplication::activeWindow() != &frame) {
        QApplication::setActiveWindow(&frame);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frame)) << item.toStdString();
    }
    QTest::keyClick(&frame, KeyOf(Mnemonic(menu.title())), Qt::AltModifier);
    ASSERT_TRUE(WaitUntil([&] { return menu.isVisible(); })) << Plain(menu.title()).toStdString();
    QAction* action = nullptr;
    for (QAction* a : menu.actions())
        if (Plain(a->text()) == item) action = a;
    ASSERT_NE(action, nullptr) << item.toStdString();
    ASSERT_TRUE(action->isEnabled()) << item.toStdString();
    ASSERT_FALSE(Mnemonic(action->text()).isNull()) << action->text().toStdString();
    QTest::keyClick(&menu, KeyOf(Mnemonic(action->text())));
}

// When the site panel last checked its one box (its fourth column).
QString CheckedAt(TSitePanel& panel) {
    const auto* item = panel.Boxes().item(0, 3);
    return item ? item->text() : QString();
}

struct TOneBoxSite {
    QTemporaryDir dir;
    sim::PtyBoxServer server{sim::BoxEmulator()};
    std::string path;
    TOneBoxSite() {
        const std::string link = dir.path().toStdString() + "/box1";
        Must(server.Start(link));
        TSite site;
        site.name = "Hall K";
        TSiteBox box;
        box.name = "box1";
        box.port = link;
        box.indices[1] = {0,    0, 1920, 0, 0,    0, 1920, 0,   0,  0,
                          1920, 0, 0,    0, 1920, 0, 100,  100, 50, 50};
        box.wall[1] = {0, 0, 1920, 1080};
        site.boxes.push_back(box);
        path = dir.path().toStdString() + "/hall.json";
        WriteAll(QString::fromStdString(path), QByteArray::fromStdString(SiteText(site)));
    }
};

TEST(KeyboardOnly, ConnectReadWriteCameraAndSiteWithoutTheMouse) {
    QTemporaryDir config;
    TMainFrame frame(config.path().toStdString() + "/");
    TForm1& form = frame.Form1();
    const TMainControls& c = FindMainControls(form);
    sim::BoxEmulator box;
    box.SetValue(0, sim::CornerSlot(0, 'X'), 60);
    form.PortList().SetSimulatorBox(box);
    frame.show();
    QApplication::setActiveWindow(&frame);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));

    // The port list by Tab, the simulator chosen with the arrow keys.
    ASSERT_TRUE(TabTo(c.ComComboBox1));
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up})
        for (int i = 0; i < 30 && c.ComComboBox1->currentText() != "Simulator"; ++i)
            QTest::keyClick(c.ComComboBox1, key);
    ASSERT_EQ(c.ComComboBox1->currentText(), "Simulator");

    ChooseMenuItem(frame, frame.BoxMenu(), "Connect");
    ASSERT_TRUE(WaitUntil([&] { return form.Link().IsOpen() && frame.Identity().Complete(); }));
    sim::PtyBoxServer& server = *form.PortList().Simulator();

    ChooseMenuItem(frame, frame.BoxMenu(), "Read");
    ASSERT_TRUE(WaitUntil(
        [&] { return form.Setting().GetValue(Field::TLX1) == 60 && c.StatusPanel->isHidden(); },
        20000));

    // One step up on the first bar, reached by Tab, then Write.
    ASSERT_TRUE(TabTo(c.bars[0]));
    QTest::keyClick(c.bars[0], Qt::Key_Right);
    ASSERT_EQ(form.Setting().GetValue(Field::TLX1), 61);
    ChooseMenuItem(frame, frame.BoxMenu(), "Write");
    ASSERT_TRUE(WaitUntil(
        [&] {
            return c.StatusPanel->isHidden() && server.WithBox([](const sim::BoxEmulator& b) {
                return b.Value(0, sim::CornerSlot(0, 'X'));
            }) == 61;
        },
        20000));

    // The camera dialog: open the emulated wall, tick Line Up, Align, and Esc stops the run;
    // a second Esc closes the dialog. It does not hold the window, so the keys go on beside it.
    ChooseMenuItem(frame, frame.BoxMenu(), "Align With Camera...");
    TCameraAlignDialog& dialog = frame.CameraAlign().Dialog();
    ASSERT_TRUE(WaitUntil([&] { return dialog.isVisible(); }));
    QApplication::setActiveWindow(&dialog);  // no window manager offscreen
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    auto* open = dialog.findChild<QAbstractButton*>("OpenCamera");
    auto* lineUp = dialog.findChild<QAbstractButton*>("LineUp");
    auto* align = dialog.findChild<QAbstractButton*>("AlignButton");
    ASSERT_TRUE(TabTo(open));
    QTest::keyClick(open, Qt::Key_Space);
    ASSERT_TRUE(WaitUntil([&] { return !dialog.View().Picture().isNull(); }));
    ASSERT_TRUE(TabTo(lineUp));
    QTest::keyClick(lineUp, Qt::Key_Space);
    ASSERT_TRUE(lineUp->isChecked());
    ASSERT_TRUE(TabTo(align));
    // Esc as soon as the run is under way (the run keeps the event loop going).
    QTimer stopper;
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        if (!dialog.Running()) return;
        stopper.stop();
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    stopper.start(5);
    QTest::keyClick(align, Qt::Key_Space);  // returns when the run has ended
    ASSERT_TRUE(WaitUntil([&] { return !dialog.Running(); }));
    EXPECT_TRUE(dialog.Status().endsWith("The box holds the values from before the run."))
        << dialog.Status().toStdString();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(WaitUntil([&] { return !dialog.isVisible(); }));
    EXPECT_TRUE(c.ReadBtn->isEnabled());
    QApplication::setActiveWindow(&frame);  // no window manager offscreen
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));

    // The site panel: its file typed into the file dialog, Check run, the panel closed.
    TOneBoxSite site;
    ChooseMenuItem(frame, frame.BoxMenu(), "Close");  // the panel refuses while a port is open
    ASSERT_TRUE(WaitUntil([&] { return !form.Link().IsOpen(); }));
    ModalHand typeName([&](QWidget* w) {
        if (!w->inherits("QFileDialog")) return false;
        if (!w->isActiveWindow()) {  // no window manager offscreen
            QApplication::setActiveWindow(w);
            return false;
        }
        // The file name field has the focus when the dialog opens.
        QWidget* field = QApplication::focusWidget();
        if (!field) return false;
        QTest::keyClicks(field, QString::fromStdString(site.path));
        QTest::keyClick(field, Qt::Key_Return);
        return true;
    });
    ChooseMenuItem(frame, frame.FileMenu(), "Open Site...");
    ASSERT_TRUE(typeName.Seen());
    TSitePanel& panel = frame.SiteMenu().Panel();
    ASSERT_TRUE(WaitUntil([&] { return panel.isVisible(); }));
    QApplication::setActiveWindow(&panel);  // no window manager offscreen
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
    ASSERT_EQ(panel.Boxes().rowCount(), 1);
    QPushButton& check = panel.Button(site::SiteAction::Check);
    ASSERT_TRUE(TabTo(&check));
    QTest::keyClick(&check, Qt::Key_Space);
    ASSERT_TRUE(WaitUntil([&] { return !panel.Running() && !CheckedAt(panel).isEmpty(); }, 30000));

    // Align Wall from the panel: Fit to the pictures ticked, Align says what is missing (no
    // camera here), Esc closes it.
    ASSERT_TRUE(TabTo(&panel.AlignWallButton()));
    QTest::keyClick(&panel.AlignWallButton(), Qt::Key_Space);
    auto* wall = panel.findChild<TWallAlignDialog*>("WallAlignDialog");
    ASSERT_NE(wall, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return wall->isVisible(); }));
    QApplication::setActiveWindow(wall);  // no window manager offscreen
    ASSERT_TRUE(QTest::qWaitForWindowActive(wall));
    auto* fit = wall->findChild<QAbstractButton*>("FitToPictures");
    auto* alignWall = wall->findChild<QAbstractButton*>("WallAlign");
    ASSERT_TRUE(TabTo(fit));
    QTest::keyClick(fit, Qt::Key_Space);
    ASSERT_TRUE(fit->isChecked());
    ASSERT_TRUE(TabTo(alignWall));
    QTest::keyClick(alignWall, Qt::Key_Space);
    EXPECT_FALSE(wall->Running());
    EXPECT_TRUE(wall->Outcome().startsWith("The camera cannot be opened"))
        << wall->Outcome().toStdString();
    QTest::keyClick(wall, Qt::Key_Escape);
    EXPECT_TRUE(WaitUntil([&] { return !wall->isVisible(); }));
    QApplication::setActiveWindow(&panel);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
    QTest::keyClick(&panel, Qt::Key_Escape);
    EXPECT_TRUE(WaitUntil([&] { return !panel.isVisible(); }));
}

}  // namespace
}  // namespace trevok::ui::testing
