// The window after a run of Align With Camera, under a window manager and with real key
// presses (XTEST, through xdotool).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <memory>

#include "UiTestSupport.h"
#include "X11Session.h"
#include "ui/camera/CameraAlignDialog.h"
#include "ui/camera/CameraAlignItem.h"
#include "ui/classic/MainWindow.h"
#include "ui/classic/MainWindowLayout.h"
#include "ui/frame/MainFrame.h"

namespace trevok::ui::testing {
namespace {

// Presses keys as a user does: the server sends them to the window that has the focus.
bool Press(const char* keys) {
    return QProcess::execute(QStringLiteral("xdotool"),
                             {QStringLiteral("key"), QString::fromLatin1(keys)}) == 0;
}

bool Click(QPoint at) {
    return QProcess::execute(
               QStringLiteral("xdotool"),
               {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                QStringLiteral("click"), QStringLiteral("1")}) == 0;
}

TEST(CameraDialogUnderWM, TheWindowsMenusOpenAfterACameraRun) {
    TREVOK_NEEDS_KEY_PRESSES();
    QTemporaryDir dir;
    TMainFrame frame(dir.path().toStdString() + "/");
    frame.show();
    ASSERT_TRUE(WaitUntil([&] { return frame.isActiveWindow(); }));
    const TMainControls& c = FindMainControls(frame.Form1());
    c.ComComboBox1->setCurrentIndex(c.ComComboBox1->findText("Simulator"));
    c.CNTBTN->click();
    ASSERT_TRUE(WaitUntil([&] { return frame.Identity().Complete(); }));
    c.indexButtons[2]->click();
    c.shiftModes[0]->setChecked(true);

    // After a run the installer looks at the window with the dialog still open, and takes the
    // run back with Edit > Undo if it went wrong.
    TCameraAlignDialog& dialog = frame.CameraAlign().Dialog();
    bool ran = false, editOpened = false, finished = false;
    QTimer::singleShot(0, &dialog, [&] {
        ran = WaitUntil([&] { return dialog.isActiveWindow(); }) &&
              dialog.OpenCamera(QStringLiteral("emulated-wall"));
        if (ran) {
            dialog.SetLineUp(true);
            dialog.Align();
            // A click on the menu's title, then Alt+E in the window the click made active.
            QMenuBar& bar = *frame.menuBar();
            const QPoint title =
                bar.mapToGlobal(bar.actionGeometry(frame.EditMenu().menuAction()).center());
            editOpened =
                Click(title) && WaitUntil([&] { return frame.EditMenu().isVisible(); }, 5000);
            Press("Escape");
            editOpened =
                editOpened && WaitUntil([&] { return !frame.EditMenu().isVisible(); }, 5000) &&
                Press("alt+e") && WaitUntil([&] { return frame.EditMenu().isVisible(); }, 5000);
            Press("Escape");
        }
        dialog.close();
        finished = true;
    });
    frame.CameraAlign().Action().trigger();
    // The run itself takes half a minute here, several times that under a sanitizer on a
    // loaded machine; the menus are what is tested.
    ASSERT_TRUE(WaitUntil([&] { return finished; }, 280000));
    ASSERT_TRUE(ran) << dialog.Status().toStdString();
    EXPECT_FALSE(dialog.Outcome().isEmpty());
    EXPECT_TRUE(editOpened) << "modal: " << (QApplication::activeModalWidget() != nullptr);
    EXPECT_TRUE(WaitUntil([&] { return !frame.EditMenu().isVisible(); }));

    // And after the dialog is closed.
    ASSERT_TRUE(WaitUntil([&] { return frame.isActiveWindow(); }));
    ASSERT_TRUE(Press("alt+e"));
    EXPECT_TRUE(WaitUntil([&] { return frame.EditMenu().isVisible(); }));
    Press("Escape");
    EXPECT_TRUE(WaitUntil([&] { return !frame.EditMenu().isVisible(); }));
    c.CNTBTN->click();
}

}  // namespace
}  // namespace trevok::ui::testing
