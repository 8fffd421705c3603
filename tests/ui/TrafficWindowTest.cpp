// View > Traffic, offscreen against the emulated box.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QTest>

#include "UiTestSupport.h"
#include "sim/PtyBoxServer.h"
#include "ui/features/TrafficWindow.h"
#include "ui/frame/MainFrame.h"

namespace trevok::ui::testing {
namespace {

TEST(TrafficWindow, ListsTheFramesOfAReadWhileOpenAndNothingWhileClosed) {
    QTemporaryDir dir;
    TMainFrame frame(dir.path().toStdString() + "/");
    frame.show();
    TForm1& form = frame.Form1();
    const TMainControls& c = form.Controls();
    TTrafficWindow& traffic = frame.Traffic();
    c.ComComboBox1->setCurrentIndex(c.ComComboBox1->findText("Simulator"));
    c.CNTBTN->click();
    ASSERT_TRUE(form.Link().IsOpen());
    ASSERT_TRUE(WaitUntil([&] { return frame.Identity().Complete(); }));
    EXPECT_TRUE(traffic.Lines().toPlainText().isEmpty());  // closed: nothing kept

    frame.TrafficAction().trigger();
    ASSERT_TRUE(traffic.isVisible());
    c.ReadBtn->click();
    ASSERT_TRUE(WaitUntil([&] { return c.StatusPanel->isHidden(); }, 10000));
    const QStringList lines = traffic.Lines().toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 44);  // 22 reads and their answers
    EXPECT_TRUE(
        lines[0].contains(QRegularExpression("^ *\\d+ ms -> S00XAAR000  read TV1 top-left X")))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains(QRegularExpression("^ *\\d+ ms <- S00XAA")))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[43].contains(" <- S00MLT")) << lines[43].toStdString();
    long last = -1;
    for (const QString& l : lines) {
        const long ms = l.section(' ', 0, 0, QString::SectionSkipEmpty).toLong();
        EXPECT_GE(ms, last);  // newest at the bottom
        last = ms;
    }
    QString error;
    ASSERT_TRUE(traffic.SaveTo(QDir(dir.path()).filePath("traffic.txt"), error));
    EXPECT_EQ(ReadAll(QDir(dir.path()).filePath("traffic.txt")),
              (traffic.Lines().toPlainText() + "\n").toUtf8());
    EXPECT_FALSE(traffic.SaveTo(QDir(dir.path()).filePath("no/such/dir/t.txt"), error));

    traffic.ClearButton().click();
    EXPECT_TRUE(traffic.Lines().toPlainText().isEmpty());
    frame.TrafficAction().trigger();  // closed again
    EXPECT_FALSE(traffic.isVisible());
    c.ReadBtn->click();
    ASSERT_TRUE(WaitUntil([&] { return c.StatusPanel->isHidden(); }, 10000));
    EXPECT_TRUE(traffic.Lines().toPlainText().isEmpty());
    // Closed by its own title bar, the View item follows.
    frame.TrafficAction().trigger();
    ASSERT_TRUE(traffic.isVisible());
    traffic.close();
    EXPECT_FALSE(frame.TrafficAction().isChecked());
    c.CNTBTN->click();
}

}  // namespace
}  // namespace trevok::ui::testing
