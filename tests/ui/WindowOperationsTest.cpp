// The Box menu's operations started from the window, offscreen against the emulated box: what
// happens when they cannot start, and what they leave behind.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QStatusBar>

#include "UiTestSupport.h"
#include "files/BoxBackup.h"
#include "sim/PtyBoxServer.h"
#include "ui/features/BoxVerify.h"
#include "ui/features/SafetyCopies.h"
#include "ui/features/WholeBoxBackup.h"
#include "ui/frame/MainFrame.h"

namespace trevok::ui::testing {
namespace {

// Closes any modal box that shows, and remembers that one did.
struct AnyBox {
    QString text;
    ModalHand hand{[this](QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w)) text = box->text();
        QTimer::singleShot(0, w, &QWidget::close);
        return true;
    }};
};

// Started with no port open, each operation says so at once and leaves nothing behind: the
// user's first Read after Connect is that Read and nothing else.
TEST(WindowOperations, WithoutAPortNothingStartsAndNothingWaits) {
    QTemporaryDir dir;
    TMainFrame frame(dir.path().toStdString() + "/");
    frame.show();
    TForm1& form = frame.Form1();
    const TMainControls& c = FindMainControls(form);
    const std::string copies = dir.path().toStdString() + "/copies/";
    TSafetyCopies& safety = frame.SafetyCopies();
    safety.SetFolder(copies);
    TWholeBoxBackup& whole = frame.WholeBox();

    // What needs a box is greyed; the safety-copy switch and the folder stay usable.
    emit frame.BoxMenu().aboutToShow();
    EXPECT_FALSE(frame.Verify().Action().isEnabled());
    EXPECT_FALSE(safety.RestoreAction().isEnabled());
    EXPECT_FALSE(whole.BackupAction().isEnabled());
    EXPECT_FALSE(whole.RestoreAction().isEnabled());
    EXPECT_TRUE(safety.OnAction().isEnabled());
    EXPECT_TRUE(safety.OpenFolderAction().isEnabled());
    safety.OnAction().trigger();
    ASSERT_TRUE(safety.OnAction().isChecked());

    // Asked all the same, each one says why in the status line at once.
    const QString backupDir = QDir(dir.path()).filePath("box");
    struct Case {
        const char* name;
        std::function<void()> start;
    };
    const Case kCases[] = {
        {"Verify", [&] { frame.Verify().Start(); }},
        {"Back Up Whole Box", [&] { whole.BackupTo(backupDir); }},
        {"Restore Whole Box", [&] { whole.RestoreFrom(dir.path()); }},
    };
    for (const Case& k : kCases) {
        frame.statusBar()->clearMessage();
        k.start();
        EXPECT_EQ(frame.statusBar()->currentMessage().toStdString(),
                  std::string(k.name) + " needs a box: connect first.");
    }
    EXPECT_FALSE(QDir(backupDir).exists());

    // Write and Reset do what their buttons do without a line: Write nothing, Reset puts the
    // reset values in place. No copy is taken, none waits.
    c.bars[ToIndex(Field::TLX1)]->setValue(300);
    c.WriteBtn->click();
    EXPECT_EQ(form.Setting().GetValue(Field::TLX1), 300);
    c.ResetBtn->click();
    EXPECT_EQ(form.Setting().GetValue(Field::TLX1), 0);
    EXPECT_EQ(form.Setting().GetValue(Field::TRX1), 1920);

    sim::BoxEmulator emulated;
    emulated.SetValue(0, sim::CornerSlot(0, 'X'), 40);
    form.PortList().SetSimulatorBox(emulated);
    c.ComComboBox1->setCurrentIndex(c.ComComboBox1->findText("Simulator"));
    c.CNTBTN->click();
    ASSERT_TRUE(WaitUntil([&] { return frame.Identity().Complete(); }));
    emit frame.BoxMenu().aboutToShow();
    EXPECT_TRUE(frame.Verify().Action().isEnabled());
    EXPECT_TRUE(whole.BackupAction().isEnabled());

    sim::PtyBoxServer* server = form.PortList().Simulator();
    server->ClearRecord();
    AnyBox popUp;
    c.ReadBtn->click();
    ASSERT_TRUE(WaitUntil([&] { return c.StatusPanel->isHidden() && server->FrameCount() >= 22; }));
    QCoreApplication::processEvents();  // what the read's end posted
    EXPECT_EQ(server->FrameCount(), 22u);
    for (const auto& f : server->Record()) EXPECT_EQ(f.Bytes[6], 'R') << f.Bytes;
    EXPECT_FALSE(popUp.hand.Seen()) << popUp.text.toStdString();
    EXPECT_EQ(form.Setting().GetValue(Field::TLX1), 40);
    EXPECT_TRUE(ListSafetyCopies(copies).empty());
    EXPECT_FALSE(QDir(backupDir).exists());
    c.CNTBTN->click();
}

}  // namespace
}  // namespace trevok::ui::testing
