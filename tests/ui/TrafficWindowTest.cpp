// View > Traffic, offscreen against the emulated box.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QTest>

#include "UiTestSupport.h"
#include "device/CommandFrame.h"
#include "device/FrameDescription.h"
#include "sim/PtyBoxServer.h"
#include "ui/features/TrafficWindow.h"
#include "ui/frame/MainFrame.h"

namespace trevok::ui::testing {
namespace {

// Drives the main window through its own controls against the Simulator entry and checks the text
// the traffic window makes from the logged frames. The first test takes one window through
// opening, reading, saving, closing, reopening, clearing and reconnecting, so later line counts
// build on earlier steps. The second moves sliders in real-time mode and matches the answers with
// the frames sent. Both let the identification finish first, since its frames are logged too and
// would upset the counts.
TEST(TrafficWindow, ListsEveryFrameSinceConnectAndFormatsOnlyWhileOpen) {
    QTemporaryDir dir;
    TMainFrame frame(dir.path().toStdString() + "/");
    frame.show();
    TForm1& form = frame.Form1();
    const TMainControls& c = FindMainControls(form);
    TTrafficWindow& traffic = frame.Traffic();
    c.ComComboBox1->setCurrentIndex(c.ComComboBox1->findText("Simulator"));
    c.CNTBTN->click();
    ASSERT_TRUE(form.Link().IsOpen());
    ASSERT_TRUE(WaitUntil([&] { return frame.Identity().Complete(); }));
    EXPECT_TRUE(traffic.Lines().toPlainText().isEmpty());  // closed: nothing made text

    // Opened after the identification, it still lists it.
    frame.TrafficAction().trigger();
    ASSERT_TRUE(traffic.isVisible());
    QStringList lines = traffic.Lines().toPlainText().split('\n');
    // Two identification queries and their two answers, one line each.
    ASSERT_EQ(lines.size(), 4) << traffic.Lines().toPlainText().toStdString();
    EXPECT_TRUE(lines[0].contains(QRegularExpression("^ *\\d+ ms -> S00OPMR000  query output")))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[3].contains(" <- S00MDNR100")) << lines[3].toStdString();

    c.ReadBtn->click();
    // WaitUntil tests its condition before it runs any events, so this relies on the click itself
    // having shown the panel.
    ASSERT_TRUE(WaitUntil([&] { return c.StatusPanel->isHidden(); }, 10000));
    lines = traffic.Lines().toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 4 + 44);  // and the 22 reads and their answers
    EXPECT_TRUE(
        lines[4].contains(QRegularExpression("^ *\\d+ ms -> S00XAAR000  read TV1 top-left X")))
        << lines[4].toStdString();
    // The last line of the read: 4 + 44 lines end at index 47.
    EXPECT_TRUE(lines[47].contains(" <- S00MLT")) << lines[47].toStdString();
    // Starts below zero so that a first line stamped 0 ms passes.
    long last = -1;
    for (const QString& l : lines) {
        // The times are padded with leading spaces; without SectionSkipEmpty the first section of
        // such a line would be empty and read as 0.
        const long ms = l.section(' ', 0, 0, QString::SectionSkipEmpty).toLong();
        EXPECT_GE(ms, last);  // newest at the bottom
        last = ms;
    }
    QString error;
    ASSERT_TRUE(traffic.SaveTo(QDir(dir.path()).filePath("traffic.txt"), error));
    EXPECT_EQ(ReadAll(QDir(dir.path()).filePath("traffic.txt")),
              (traffic.Lines().toPlainText() + "\n").toUtf8());
    // Saving does not create missing folders; it reports failure instead.
    EXPECT_FALSE(traffic.SaveTo(QDir(dir.path()).filePath("no/such/dir/t.txt"), error));

    // Closed, a read is kept as bytes and shows when it opens again.
    frame.TrafficAction().trigger();
    EXPECT_FALSE(traffic.isVisible());
    // Empties only the text widget, not the log, so any text found after the next read must have
    // been made while the window was closed.
    traffic.Lines().clear();
    c.ReadBtn->click();
    ASSERT_TRUE(WaitUntil([&] { return c.StatusPanel->isHidden(); }, 10000));
    EXPECT_TRUE(traffic.Lines().toPlainText().isEmpty());
    frame.TrafficAction().trigger();
    // Reopening lists the whole log again, including the 48 lines just wiped from the widget: 92
    // in all.
    EXPECT_EQ(traffic.Lines().toPlainText().split('\n').size(), 4 + 44 + 44);

    traffic.ClearButton().click();
    EXPECT_TRUE(traffic.Lines().toPlainText().isEmpty());
    EXPECT_TRUE(frame.TrafficLog().Entries().empty());
    // Closed by its own title bar, the View item follows.
    traffic.close();
    EXPECT_FALSE(frame.TrafficAction().isChecked());

    // A new connection starts a new list.
    c.CNTBTN->click();
    // The first click disconnects, the second connects again with the same entry.
    c.CNTBTN->click();
    ASSERT_TRUE(WaitUntil([&] { return frame.StatusLine().text().contains("model"); }));
    frame.TrafficAction().trigger();
    EXPECT_EQ(traffic.Lines().toPlainText().split('\n').size(), 4);
    c.CNTBTN->click();
}

// Real-time frames go out 60 ms apart, faster than the box's echoes are read: each echo is
// labelled as the answer to the frame it repeats, none as surplus.
TEST(TrafficWindow, RealTimeEchoesAnswerTheFrameTheyRepeat) {
    QTemporaryDir dir;
    TMainFrame frame(dir.path().toStdString() + "/");
    frame.show();
    TForm1& form = frame.Form1();
    const TMainControls& c = FindMainControls(form);
    c.ComComboBox1->setCurrentIndex(c.ComComboBox1->findText("Simulator"));
    c.CNTBTN->click();
    ASSERT_TRUE(WaitUntil([&] { return frame.Identity().Complete(); }));
    c.indexButtons[2]->click();
    c.shiftModes[0]->setChecked(true);
    c.RealTimeMode->setChecked(true);
    frame.TrafficAction().trigger();
    // Drops the identification lines, so the counts below see real-time frames only.
    frame.Traffic().ClearButton().click();

    c.bars[ToIndex(Field::TLX1)]->setValue(97);
    c.bars[ToIndex(Field::TLY1)]->setValue(12);
    c.bars[ToIndex(Field::TRX1)]->setValue(1800);
    // Fetches the text anew on each call, so the wait below sees answers as they arrive.
    const auto lines = [&] { return frame.Traffic().Lines().toPlainText().split('\n'); };
    const auto count = [&](const char* arrow) {
        int n = 0;
        for (const QString& l : lines()) n += l.contains(arrow) ? 1 : 0;
        return n;
    };
    ASSERT_GE(count(" -> "), 3);
    ASSERT_TRUE(WaitUntil([&] { return count(" <- ") >= count(" -> "); }))
        << frame.Traffic().Lines().toPlainText().toStdString();
    // The box answers every frame, in order.
    QStringList sent, answers;
    for (const QString& l : lines()) {
        const bool out = l.contains(" -> ");
        // A frame is ten characters, such as S00XAAR000; the cut drops the description after it.
        const QString bytes = l.section(out ? " -> " : " <- ", 1).left(10);
        const QString asked =
            QString::fromStdString(DescribeCommand(MakeFrame(bytes.toStdString())));
        if (out) {
            sent << asked;
            continue;
        }
        EXPECT_TRUE(l.endsWith("answer to " + asked)) << l.toStdString();
        answers << asked;
    }
    // Compares order as well as number: a lost, extra or swapped answer fails here.
    EXPECT_EQ(answers, sent);
    // The 12 is the TLY1 slider's value, and indexButtons[2] counts from zero, hence index 3.
    EXPECT_TRUE(sent.contains("write TV1 top-left Y = 12 in index 3"))
        << sent.join('|').toStdString();
    c.RealTimeMode->setChecked(false);
    c.CNTBTN->click();
}

}  // namespace
}  // namespace trevok::ui::testing
