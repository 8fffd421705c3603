// Box > Verify in the window, offscreen against the emulated box.
#include <gtest/gtest.h>

#include <QAction>
#include <QTest>
#include <QUndoStack>

#include "UiTestSupport.h"
#include "sim/PtyBoxServer.h"
#include "ui/features/BoxVerify.h"
#include "ui/frame/MainFrame.h"

namespace trevok::ui::testing {
namespace {

TEST(BoxVerify, ListsWhatDiffersAndKeepsTheWindowsValues) {
    QTemporaryDir dir;
    TMainFrame frame(dir.path().toStdString() + "/");
    frame.show();
    TForm1& form = frame.Form1();
    const TMainControls& c = FindMainControls(form);
    sim::BoxEmulator emulated(/*outputMode=*/2, /*model=*/100);
    emulated.SetValue(2, sim::CornerSlot(0, 'X'), 40);  // index 3, TV1 top-left X
    form.PortList().SetSimulatorBox(emulated);
    c.ComComboBox1->setCurrentIndex(c.ComComboBox1->findText("Simulator"));
    c.CNTBTN->click();
    ASSERT_TRUE(form.Link().IsOpen());
    ASSERT_TRUE(WaitUntil([&] { return frame.Identity().Complete(); }));
    c.indexButtons[2]->click();
    c.ReadBtn->click();
    ASSERT_TRUE(WaitUntil([&] { return c.StatusPanel->isHidden(); }, 10000));
    ASSERT_EQ(form.Setting().GetValue(Field::TLX1), 40);

    TBoxVerify& verify = frame.Verify();
    emit frame.BoxMenu().aboutToShow();
    EXPECT_TRUE(verify.Action().isEnabled());
    {
        MessageBoxCatcher result;
        verify.Action().trigger();
        ASSERT_TRUE(WaitUntil([&] { return result.hand.Seen(); }, 10000));
        EXPECT_EQ(result.text, "Index 3 of the box holds the window's values.");
    }

    c.bars[ToIndex(Field::TLX1)]->setValue(77);
    c.bars[ToIndex(Field::WRV)]->setValue(60);
    const int steps = form.History().Stack().count();
    sim::PtyBoxServer* server = form.PortList().Simulator();
    server->ClearRecord();
    {
        MessageBoxCatcher result;
        verify.Action().trigger();
        ASSERT_TRUE(WaitUntil([&] { return result.hand.Seen(); }, 10000));
        EXPECT_EQ(result.text,
                  "Index 3 of the box differs from the window in 2 of the 22 values:\n\n"
                  "Field   Window     Box\n"
                  "TLX1        77      40\n"
                  "WRV         60     100\n");
    }
    // A read went out, nothing was written, and the window shows its own values again.
    EXPECT_EQ(server->FrameCount(), 22u);
    for (const auto& f : server->Record()) EXPECT_EQ(f.Bytes[6], 'R') << f.Bytes;
    EXPECT_EQ(c.bars[ToIndex(Field::TLX1)]->value(), 77);
    EXPECT_EQ(c.edits[ToIndex(Field::TLX1)]->text(), "77");
    EXPECT_EQ(form.Setting().GetValue(Field::WRV), 60);

    // The user did not start that read: it is no step to undo or redo.
    EXPECT_EQ(form.History().Stack().count(), steps);
    EXPECT_EQ(form.History().Stack().undoText(), "warp ratio V");
    form.History().Stack().undo();
    EXPECT_EQ(form.Setting().GetValue(Field::WRV), 100);
    EXPECT_EQ(form.Setting().GetValue(Field::TLX1), 77);
    form.History().Stack().redo();

    // Real Time locks Read, and with it Verify.
    c.RealTimeMode->setChecked(true);
    emit frame.BoxMenu().aboutToShow();
    EXPECT_FALSE(verify.Action().isEnabled());
    c.RealTimeMode->setChecked(false);
    c.CNTBTN->click();
}

}  // namespace
}  // namespace trevok::ui::testing
