// Box > Back Up / Restore Whole Box in the window, offscreen against the emulated box.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTest>

#include "UiTestSupport.h"
#include "files/SettingFile.h"
#include "sim/PtyBoxServer.h"
#include "support/Must.h"
#include "ui/features/WholeBoxBackup.h"
#include "ui/frame/MainFrame.h"

namespace trevok::ui::testing {
namespace {

// Takes the result box of a run that takes longer than MessageBoxCatcher waits.
struct ResultBox {
    // Set by the hand below while the box is still open, so the test can read it after the box has
    // gone.
    QString text;
    // Any widget that is not a message box is turned down with false and left open, so Seen()
    // stands for a result box and not for some other window.
    ModalHand hand{[this](QWidget* w) {
                       auto* box = qobject_cast<QMessageBox*>(w);
                       if (!box) return false;
                       text = box->text();
                       // The box is accepted from the event loop, not from inside this callback.
                       // With the box as context, Qt drops the call if the box is destroyed first.
                       QTimer::singleShot(0, box, &QMessageBox::accept);
                       return true;
                   },
                   60000};
};

TEST(WholeBoxBackup, BacksUpTenIndicesAndRestoresThePresentOnes) {
    QTemporaryDir dir;
    TMainFrame frame(dir.path().toStdString() + "/");
    frame.show();
    TForm1& form = frame.Form1();
    const TMainControls& c = FindMainControls(form);
    sim::BoxEmulator emulated;
    // Two marks at the far ends of the range: index 0, corner 0 must turn up as TLX1 in
    // INDEX01.QLX, and index 9, corner 3 as TRY4 in INDEX10.QLX.
    emulated.SetValue(0, sim::CornerSlot(0, 'X'), 40);
    emulated.SetValue(9, sim::CornerSlot(3, 'V'), 55);
    form.PortList().SetSimulatorBox(emulated);
    c.ComComboBox1->setCurrentIndex(c.ComComboBox1->findText("Simulator"));
    c.CNTBTN->click();
    ASSERT_TRUE(form.Link().IsOpen());
    ASSERT_TRUE(WaitUntil([&] { return frame.Identity().Complete(); }));
    // A chosen index button and an unwritten value of 9 stand for the user's work in the window.
    // The backup and the restore go through other indices and must leave both as they were.
    c.indexButtons[6]->click();
    c.bars[ToIndex(Field::TLY1)]->setValue(9);
    TWholeBoxBackup& whole = frame.WholeBox();
    const QString out = QDir(dir.path()).filePath("box");
    {
        // Made before the backup starts, so that the hand is already in place when the box
        // appears; the block removes it before the next catcher is made.
        ResultBox done;
        whole.BackupTo(out);
        ASSERT_TRUE(WaitUntil([&] { return done.hand.Seen(); }, 40000));
        EXPECT_EQ(done.text, "Indices 1 to 10 are kept in " + out + ".");
    }
    const std::string box = out.toStdString();
    EXPECT_EQ(Must(ReadSettingFileValues(box + "/INDEX01.QLX"))[ToIndex(Field::TLX1)], 40);
    EXPECT_EQ(Must(ReadSettingFileValues(box + "/INDEX10.QLX"))[ToIndex(Field::TRY4)], 55);
    // An index that was never set has to come out as 0, which shows that the files are not ten
    // copies of the first one.
    EXPECT_EQ(Must(ReadSettingFileValues(box + "/INDEX05.QLX"))[ToIndex(Field::TLX1)], 0);
    EXPECT_TRUE(ReadAll(out + "/BOX.TXT").contains("Model=100\n"));
    // The window as it was.
    EXPECT_TRUE(c.indexButtons[6]->isChecked());
    EXPECT_EQ(form.Setting().GetValue(Field::TLY1), 9);

    // A folder with a short file is refused as a whole; the box sees nothing.
    const QString in = QDir(dir.path()).filePath("in");
    QDir().mkpath(in);
    // Index 1's values under index 2's name: the restore has to go by the file name, and the 40
    // lands where the box does not hold it yet.
    QFile::copy(out + "/INDEX01.QLX", in + "/INDEX02.QLX");
    WriteAll(in + "/INDEX05.QLX", "KVDQLX");
    sim::PtyBoxServer* server = form.PortList().Simulator();
    // Forgets the frames of the connect and the backup, so the count of 0 further down speaks for
    // the refused restore alone.
    server->ClearRecord();
    {
        MessageBoxCatcher refused;
        whole.RestoreFrom(in);
        // The box may have come and gone inside RestoreFrom or may still be on its way, so both
        // are accepted.
        ASSERT_TRUE(refused.hand.Seen() || WaitUntil([&] { return refused.hand.Seen(); }));
        EXPECT_TRUE(refused.text.contains("INDEX05.QLX holds 0 of the 22 values"))
            << refused.text.toStdString();
    }
    EXPECT_EQ(server->FrameCount(), 0u);

    // Without the short file one good file is left, hence 1 of the 10 in the result.
    QFile::remove(in + "/INDEX05.QLX");
    {
        ResultBox done;
        whole.RestoreFrom(in);
        ASSERT_TRUE(WaitUntil([&] { return done.hand.Seen(); }, 20000));
        EXPECT_EQ(done.text, "Restored and read back unchanged: 1 of the 10 indices.");
    }
    // The emulator counts indices from 0, so INDEX02.QLX is its index 1.
    EXPECT_EQ(
        server->WithBox([](sim::BoxEmulator& b) { return b.Value(1, sim::CornerSlot(0, 'X')); }),
        40);
    EXPECT_EQ(form.Setting().GetValue(Field::TLY1), 9);
    c.CNTBTN->click();
}

// The wait panel says which index of how many is running while a whole box is backed up.
TEST(WholeBoxBackup, TheWaitPanelCountsTheIndices) {
    QTemporaryDir dir;
    TMainFrame frame(dir.path().toStdString() + "/");
    frame.show();
    TForm1& form = frame.Form1();
    const TMainControls& c = FindMainControls(form);
    c.ComComboBox1->setCurrentIndex(c.ComComboBox1->findText("Simulator"));
    c.CNTBTN->click();
    ASSERT_TRUE(form.Link().IsOpen());
    ASSERT_TRUE(WaitUntil([&] { return frame.StatusLine().text().contains("model"); }));
    QStringList shown;
    // The count is only on screen during the run, so a timer samples it every 5 ms while the test
    // waits; each different text is kept once.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (c.StatusPanel->isVisible() && c.ProgressBar1->isTextVisible() &&
            !shown.contains(c.ProgressBar1->text()))
            shown << c.ProgressBar1->text();
    });
    watch.start(5);
    ResultBox done;
    frame.WholeBox().BackupTo(QDir(dir.path()).filePath("box"));
    // The wait has to keep the event loop turning, because both the backup and the sampling timer
    // depend on it.
    ASSERT_TRUE(WaitUntil([&] { return done.hand.Seen(); }, 40000));
    watch.stop();
    EXPECT_TRUE(shown.contains("Index 1  (1 / 10)")) << shown.join(" | ").toStdString();
    EXPECT_TRUE(shown.contains("Index 10  (10 / 10)")) << shown.join(" | ").toStdString();
    EXPECT_FALSE(c.ProgressBar1->isTextVisible()) << "a single Read shows no count";
    c.CNTBTN->click();
}

}  // namespace
}  // namespace trevok::ui::testing
