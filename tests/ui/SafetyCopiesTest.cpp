// Box > Safety Copy Before Write and Reset, offscreen against the emulated box.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>

#include "UiTestSupport.h"
#include "files/BoxBackup.h"
#include "files/SettingFile.h"
#include "sim/PtyBoxServer.h"
#include "support/Must.h"
#include "ui/features/SafetyCopies.h"
#include "ui/frame/FrameFeatureHost.h"
#include "ui/frame/MainFrame.h"

namespace trevok::ui::testing {
namespace {

std::vector<std::string> Frames(const sim::PtyBoxServer& server) {
    std::vector<std::string> out;
    for (const auto& f : server.Record()) out.push_back(f.Bytes.substr(0, 10));
    return out;
}

// Waits until the window's n-th operation has ended, and tells whether it succeeded.
bool Ended(TMainFrame& frame, int n) {
    return WaitUntil([&] { return frame.Host().Finished() >= n; }) &&
           frame.Host().LastResult().Succeeded();
}

TEST(SafetyCopies, WriteAndResetKeepTheOldIndexFirstOnlyWhenTurnedOn) {
    QTemporaryDir dir;
    const std::string copies = dir.path().toStdString() + "/copies/";
    TMainFrame frame(dir.path().toStdString() + "/");
    frame.show();
    TForm1& form = frame.Form1();
    const TMainControls& c = FindMainControls(form);
    TSafetyCopies& safety = frame.SafetyCopies();
    safety.SetFolder(copies);
    EXPECT_FALSE(safety.OnAction().isChecked());  // off by default

    sim::BoxEmulator emulated;
    emulated.SetValue(1, sim::CornerSlot(0, 'X'), 40);  // index 2
    form.PortList().SetSimulatorBox(emulated);
    c.ComComboBox1->setCurrentIndex(c.ComComboBox1->findText("Simulator"));
    c.CNTBTN->click();
    ASSERT_TRUE(form.Link().IsOpen());
    ASSERT_TRUE(WaitUntil([&] { return frame.Identity().Complete(); }));
    sim::PtyBoxServer* server = form.PortList().Simulator();
    c.indexButtons[1]->click();

    // Off: Write is the write alone.
    c.bars[ToIndex(Field::TLX1)]->setValue(40);
    server->ClearRecord();
    c.WriteBtn->click();
    ASSERT_TRUE(WaitUntil([&] { return c.StatusPanel->isHidden(); }, 10000));
    const std::vector<std::string> writeOnly = Frames(*server);
    EXPECT_EQ(ListSafetyCopies(copies).size(), 0u);
    EXPECT_FALSE(ReadAll(QDir(dir.path()).filePath("SYSTEM.INI")).contains("BackupFirst"));

    // On: remembered, and the next Write reads the index first and keeps it.
    safety.OnAction().trigger();
    EXPECT_TRUE(ReadAll(QDir(dir.path()).filePath("SYSTEM.INI")).contains("BackupFirst=1"));
    c.bars[ToIndex(Field::TLX1)]->setValue(77);
    server->ClearRecord();
    c.WriteBtn->click();
    ASSERT_TRUE(Ended(frame, 1));
    const auto frames = Frames(*server);
    ASSERT_EQ(frames.size(), 22 + writeOnly.size());
    for (std::size_t i = 0; i < 22; ++i) EXPECT_EQ(frames[i][6], 'R') << frames[i];  // reads
    EXPECT_EQ(frames[22].substr(0, 6), writeOnly[0].substr(0, 6));
    EXPECT_EQ(frames[23], "S00XBA0077");  // the window's value, not the one read
    auto kept = ListSafetyCopies(copies);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(Must(ReadSettingFileValues(kept[0]))[0], 40);
    EXPECT_EQ(QString::fromStdString(kept[0]), safety.LastCopy());
    EXPECT_EQ(c.edits[ToIndex(Field::TLX1)]->text(), "77");

    // Reset too; then the copy restores the index.
    c.ResetBtn->click();
    ASSERT_TRUE(Ended(frame, 2));
    EXPECT_EQ(form.Setting().GetValue(Field::TLX1), 0);
    kept = ListSafetyCopies(copies);
    EXPECT_EQ(Must(ReadSettingFileValues(kept[1]))[0], 77);
    safety.OnAction().trigger();  // off again
    EXPECT_TRUE(ReadAll(QDir(dir.path()).filePath("SYSTEM.INI")).contains("BackupFirst=0"));
    c.indexButtons[5]->click();
    safety.RestoreFrom(QString::fromStdString(kept[1]));
    EXPECT_TRUE(c.indexButtons[1]->isChecked());
    ASSERT_TRUE(Ended(frame, 3));
    EXPECT_EQ(form.Setting().GetValue(Field::TLX1), 77);
    EXPECT_EQ(ListSafetyCopies(copies).size(), 2u);
    c.CNTBTN->click();
}

// Shift mode couples the corners while the user edits; it must not bend the values a Write
// sends after the copy's read has shown the box's values in the window.
TEST(SafetyCopies, WriteInShiftModeSendsTheWindowsValues) {
    QTemporaryDir dir;
    TMainFrame frame(dir.path().toStdString() + "/");
    frame.show();
    TForm1& form = frame.Form1();
    const TMainControls& c = FindMainControls(form);
    frame.SafetyCopies().SetFolder(dir.path().toStdString() + "/copies/");
    sim::BoxEmulator emulated;
    emulated.SetValue(0, sim::CornerSlot(0, 'X'), 0);
    emulated.SetValue(0, sim::CornerSlot(0, 'U'), 1800);
    form.PortList().SetSimulatorBox(emulated);
    c.ComComboBox1->setCurrentIndex(c.ComComboBox1->findText("Simulator"));
    c.CNTBTN->click();
    ASSERT_TRUE(WaitUntil([&] { return frame.Identity().Complete(); }));
    sim::PtyBoxServer* server = form.PortList().Simulator();

    c.bars[ToIndex(Field::TLX1)]->setValue(500);
    c.bars[ToIndex(Field::TRX1)]->setValue(1000);
    for (QCheckBox* shift : c.shiftModes) shift->setChecked(true);
    frame.SafetyCopies().OnAction().trigger();
    server->ClearRecord();
    c.WriteBtn->click();
    ASSERT_TRUE(Ended(frame, 1));
    ASSERT_EQ(server->FrameCount(), 22u + 24u);

    const auto frames = Frames(*server);
    EXPECT_NE(std::find(frames.begin(), frames.end(), "S00XAA0500"), frames.end());
    EXPECT_NE(std::find(frames.begin(), frames.end(), "S00UAA1000"), frames.end());
    EXPECT_EQ(server->WithBox([](sim::BoxEmulator& b) {
        return std::pair(b.Value(0, sim::CornerSlot(0, 'X')), b.Value(0, sim::CornerSlot(0, 'U')));
    }),
              std::pair(500, 1000));
    EXPECT_EQ(form.Setting().GetValue(Field::TLX1), 500);
    EXPECT_EQ(form.Setting().GetValue(Field::TRX1), 1000);
    EXPECT_EQ(c.edits[ToIndex(Field::TRX1)]->text(), "1000");
    // The copy holds what the box had.
    const auto kept = ListSafetyCopies(dir.path().toStdString() + "/copies/");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(Must(ReadSettingFileValues(kept[0]))[ToIndex(Field::TLX1)], 0);
    EXPECT_EQ(Must(ReadSettingFileValues(kept[0]))[ToIndex(Field::TRX1)], 1800);
    c.CNTBTN->click();
}

// A copy picked in the restore dialog (whose names and sizes are shown whole) is no setting file
// of the user's: it joins no recent files, and the setting dialogs do not start in its folder.
TEST(SafetyCopies, ARestoredCopyLeavesTheSettingDialogsAndRecentFilesAlone) {
    QTemporaryDir dir;
    const QString copies = QDir(dir.path()).filePath("copies");
    TMainFrame frame(dir.path().toStdString() + "/");
    frame.show();
    TForm1& form = frame.Form1();
    const TMainControls& c = FindMainControls(form);
    frame.SafetyCopies().SetFolder(copies.toStdString());
    c.ComComboBox1->setCurrentIndex(c.ComComboBox1->findText("Simulator"));
    c.CNTBTN->click();
    ASSERT_TRUE(WaitUntil([&] { return frame.Identity().Complete(); }));
    form.Setting().SetValue(Field::LT, 123);
    const QString copy = QString::fromStdString(
        Must(SaveSafetyCopy(copies.toStdString(), SnapshotValues(form.Setting()), 3,
                            "/dev/serial/by-id/usb-long-name")));
    form.Setting().SetValue(Field::LT, 0);

    // Taken once the list shows the copy with its name and size whole (the header fits its
    // columns after the rows arrive); never, if they stay cut off.
    ModalHand pick([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        auto* view = dialog ? dialog->findChild<QTreeView*>("treeView") : nullptr;
        if (!view || !view->isVisible() || view->model()->rowCount(view->rootIndex()) == 0)
            return false;
        const auto* items = static_cast<QAbstractItemView*>(view);
        for (int column : {0, 1})
            if (view->header()->sectionSize(column) < items->sizeHintForColumn(column))
                return false;
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText(copy);
        QTimer::singleShot(0, dialog, [dialog] { QMetaObject::invokeMethod(dialog, "accept"); });
        return true;
    });
    frame.SafetyCopies().RestoreAction().trigger();
    ASSERT_TRUE(pick.Seen()) << "the copies' names or sizes stayed cut off";
    ASSERT_TRUE(WaitUntil([&] { return c.StatusPanel->isHidden(); }, 10000));
    EXPECT_EQ(form.Setting().GetValue(Field::LT), 123);
    EXPECT_TRUE(c.indexButtons[2]->isChecked());

    EXPECT_FALSE(frame.RecentMenu().isEnabled()) << "no recent file";
    EXPECT_NE(QDir(form.SaveDlg().directory()).absolutePath(), QDir(copies).absolutePath());
    EXPECT_NE(QDir(form.OpenDlg().directory()).absolutePath(), QDir(copies).absolutePath());
    c.CNTBTN->click();
}

// Without a program to show folders, the menu item says where the folder is.
TEST(SafetyCopies, OpenBackupFolderWithoutAFileManagerShowsThePath) {
    QTemporaryDir dir;
    QTemporaryDir emptyPath;
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", emptyPath.path().toLocal8Bit());
    qunsetenv("BROWSER");
    qunsetenv("DEFAULT_BROWSER");
    struct RestorePath {
        QByteArray path;
        ~RestorePath() { qputenv("PATH", path); }
    } restore{oldPath};
    TMainFrame frame(dir.path().toStdString() + "/");
    const QString copies = QDir(dir.path()).filePath("copies");
    frame.SafetyCopies().SetFolder(copies.toStdString());
    MessageBoxCatcher where;
    frame.SafetyCopies().OpenFolderAction().trigger();
    ASSERT_TRUE(where.hand.Seen());
    EXPECT_TRUE(where.text.endsWith(copies)) << where.text.toStdString();
    EXPECT_TRUE(QFileInfo(copies).isDir());
}

}  // namespace
}  // namespace trevok::ui::testing
