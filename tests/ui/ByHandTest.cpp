// Aligning by hand: keys on the bars and number fields, undo and redo of the user's
// changes, offscreen and against the emulated box.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QUndoStack>

#include "UiTestSupport.h"
#include "files/SettingFile.h"
#include "sim/PtyBoxServer.h"
#include "support/Must.h"
#include "ui/diagram/DiagramWindow.h"
#include "ui/frame/MainFrame.h"

namespace trevok::ui::testing {
namespace {

std::size_t I(Field f) { return static_cast<std::size_t>(ToIndex(f)); }

TFieldValues Values(const TAlignSetting& s) {
    TFieldValues v{};
    for (Field f : kAllFields) v[I(f)] = s.GetValue(f);
    return v;
}

std::vector<std::string> FrameTexts(const sim::PtyBoxServer& server) {
    std::vector<std::string> texts;
    for (const auto& frame : server.Record()) texts.push_back(frame.Bytes.substr(0, 10));
    return texts;
}

void Activate(QWidget& w) {
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

TEST(ByHand, TabVisitsEveryBarRightAfterItsFieldInGroupOrder) {
    WindowRig rig;
    const TMainControls& c = rig.C();
    Activate(*rig.form);
    c.edits[I(Field::TLX1)]->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return c.edits[I(Field::TLX1)]->hasFocus(); }));
    std::vector<QWidget*> visited{QApplication::focusWidget()};
    for (int i = 0; i < 120; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (QApplication::focusWidget() == visited.front()) break;
        visited.push_back(QApplication::focusWidget());
    }
    // The number fields and bars in the order Tab met them.
    std::vector<std::string> met;
    for (QWidget* w : visited)
        if (qobject_cast<QScrollBar*>(w) || qobject_cast<QLineEdit*>(w))
            met.push_back(w->objectName().toStdString());
    std::vector<std::string> expected;
    for (Field f : kAllFields) {
        if (c.edits[I(f)]) expected.push_back(std::string(FieldName(f)) + "Edit");
        expected.push_back(std::string(FieldName(f)) + "Bar");
    }
    EXPECT_EQ(met, expected);
    // The index and the buttons come after the last bar.
    const auto lastBar = std::find(visited.begin(), visited.end(), c.bars[I(Field::LT)]);
    ASSERT_NE(lastBar, visited.end());
    EXPECT_NE(std::find(lastBar, visited.end(), c.indexButtons[0]), visited.end());
    EXPECT_NE(std::find(lastBar, visited.end(), c.ReadBtn), visited.end());
}

TEST(ByHand, KeysMoveEveryBarTheRightWay) {
    WindowRig rig;
    const TMainControls& c = rig.C();
    TAlignSetting& s = rig.form->Setting();
    Activate(*rig.form);
    struct Case {
        Qt::Key key;
        int delta;  // or the limit for Home / End
    };
    const Case kCases[] = {{Qt::Key_Right, 1}, {Qt::Key_Up, 1},      {Qt::Key_Left, -1},
                           {Qt::Key_Down, -1}, {Qt::Key_PageUp, 10}, {Qt::Key_PageDown, -10}};
    for (Field f : kAllFields) {
        QScrollBar* bar = c.bars[I(f)];
        const int mid = (s.Minimum(f) + s.Maximum(f)) / 2;
        s.SetValue(f, mid);
        bar->setFocus();
        for (const Case& k : kCases) {
            QTest::keyClick(bar, k.key);
            const int expected = std::clamp(mid + k.delta, s.Minimum(f), s.Maximum(f));
            EXPECT_EQ(s.GetValue(f), expected) << FieldName(f) << " key " << k.key;
            EXPECT_EQ(bar->value(), expected) << FieldName(f);
            s.SetValue(f, mid);
        }
        QTest::keyClick(bar, Qt::Key_Home);
        EXPECT_EQ(s.GetValue(f), s.Minimum(f)) << FieldName(f);
        QTest::keyClick(bar, Qt::Key_Left);
        EXPECT_EQ(s.GetValue(f), s.Minimum(f)) << FieldName(f);
        QTest::keyClick(bar, Qt::Key_End);
        EXPECT_EQ(s.GetValue(f), s.Maximum(f)) << FieldName(f);
        QTest::keyClick(bar, Qt::Key_PageUp);
        EXPECT_EQ(s.GetValue(f), s.Maximum(f)) << FieldName(f);
        s.SetValue(f, TAlignSetting::StartValue(f));
    }
}

TEST(ByHand, UpAndDownInANumberFieldStepLikeTyping) {
    WindowRig rig;
    const TMainControls& c = rig.C();
    TAlignSetting& s = rig.form->Setting();
    Activate(*rig.form);
    QLineEdit* edit = c.edits[I(Field::TLY2)];
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Up);
    EXPECT_EQ(s.GetValue(Field::TLY2), 1);
    QTest::keyClick(edit, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(s.GetValue(Field::TLY2), 11);
    EXPECT_EQ(edit->text(), "11");
    EXPECT_EQ(c.bars[I(Field::TLY2)]->value(), 11);
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_EQ(s.GetValue(Field::TLY2), 10);
    QTest::keyClick(edit, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_EQ(s.GetValue(Field::TLY2), 0);
    // The field's limit holds, as for a typed number.
    s.SetValue(Field::TLY2, 1075);
    QTest::keyClick(edit, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(s.GetValue(Field::TLY2), 1080);
}

// A frame with its Edit menu; the client area's controls.
struct FrameRig {
    QTemporaryDir dir;
    std::unique_ptr<TMainFrame> frame;
    FrameRig() : frame(std::make_unique<TMainFrame>(dir.path().toStdString() + "/")) {
        frame->show();
    }
    TForm1& Form() { return frame->Form1(); }
    TMainControls C() { return FindMainControls(frame->Form1()); }
    TAlignSetting& S() { return frame->Form1().Setting(); }
    QUndoStack& Stack() { return frame->Form1().History().Stack(); }
};

TEST(ByHand, EachGestureIsOneStepThatUndoAndRedoPutBackExactly) {
    FrameRig rig;
    const TMainControls& c = rig.C();
    TAlignSetting& s = rig.S();
    Activate(*rig.frame);
    EXPECT_FALSE(rig.frame->UndoAction().isEnabled());
    EXPECT_FALSE(rig.frame->RedoAction().isEnabled());
    QStringList menus;
    for (QAction* a : rig.frame->menuBar()->actions()) menus << a->text();
    EXPECT_EQ(menus, (QStringList{"&File", "&Edit", "&Box", "&View", "&Help"}));

    // A drag: press, many moves, release.
    QScrollBar* bar = c.bars[I(Field::TLX2)];
    const TFieldValues start = Values(s);
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(45, 8));
    for (int v = 1; v <= 50; ++v) bar->setValue(v * 3);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(45, 8));
    const TFieldValues dragged = Values(s);
    ASSERT_NE(dragged, start);
    EXPECT_EQ(rig.Stack().count(), 1);
    EXPECT_TRUE(rig.frame->UndoAction().isEnabled());
    EXPECT_EQ(rig.frame->UndoAction().text(), "&Undo TV2 top-left X");

    // A held key: auto-repeated presses, one release.
    QScrollBar* lt = c.bars[I(Field::LT)];
    lt->setFocus();
    for (int i = 0; i < 5; ++i)
        QTest::sendKeyEvent(QTest::KeyAction::Press, lt, Qt::Key_Right, QString(), {}, i > 0);
    QTest::sendKeyEvent(QTest::KeyAction::Release, lt, Qt::Key_Right, QString(), {});
    EXPECT_EQ(s.GetValue(Field::LT), 5);
    EXPECT_EQ(rig.Stack().count(), 2);

    // Typing into a field is one step, however many keys.
    QLineEdit* edit = c.edits[I(Field::TRY3)];
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, "123");
    EXPECT_EQ(s.GetValue(Field::TRY3), 123);
    EXPECT_EQ(rig.Stack().count(), 3);
    const TFieldValues typed = Values(s);

    // Shift mode: the top-left bar carries the top-right one; one step holds both.
    s.SetValue(Field::TRX1, 1900);
    const TFieldValues beforeShift = Values(s);
    c.shiftModes[0]->click();
    c.bars[I(Field::TLX1)]->setFocus();
    QTest::keyClick(c.bars[I(Field::TLX1)], Qt::Key_PageUp);
    EXPECT_EQ(s.GetValue(Field::TLX1), 10);
    EXPECT_EQ(s.GetValue(Field::TRX1), 1910);
    const TFieldValues coupled = Values(s);
    EXPECT_EQ(rig.Stack().count(), 4);
    rig.frame->UndoAction().trigger();
    EXPECT_EQ(Values(s), beforeShift);
    rig.frame->RedoAction().trigger();
    EXPECT_EQ(Values(s), coupled);
    rig.frame->UndoAction().trigger();

    // Ctrl+Z from inside a number field undoes the values, not the field's text.
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(s.GetValue(Field::TRY3), 0);
    EXPECT_EQ(c.edits[I(Field::TRY3)]->text(), "0");
    rig.frame->UndoAction().trigger();
    rig.frame->UndoAction().trigger();
    EXPECT_EQ(Values(s), start);
    EXPECT_EQ(c.bars[I(Field::TLX2)]->value(), 0);
    EXPECT_FALSE(rig.frame->UndoAction().isEnabled());
    EXPECT_EQ(rig.frame->RedoAction().text(), "&Redo TV2 top-left X");

    rig.frame->RedoAction().trigger();
    EXPECT_EQ(Values(s), dragged);
    QTest::keyClick(edit, Qt::Key_Y, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Values(s), typed);
    rig.frame->RedoAction().trigger();
    EXPECT_EQ(Values(s), coupled);
    EXPECT_EQ(rig.Stack().count(), 4);
}

TEST(ByHand, LoadingAFileIsOneStep) {
    FrameRig rig;
    TAlignSetting& s = rig.S();
    TAlignSetting other;
    for (Field f : kAllFields) other.SetValue(f, other.Minimum(f) + 7);
    const QString path = QDir(rig.dir.path()).filePath("a.QLX");
    Must(SaveSettingFile(path.toStdString(), other));
    const TFieldValues start = Values(s);
    rig.Form().LoadSettingFrom(path);
    EXPECT_EQ(Values(s), Values(other));
    ASSERT_EQ(rig.Stack().count(), 1);
    EXPECT_EQ(rig.frame->UndoAction().text(), "&Undo Load Setting");
    rig.Stack().undo();
    EXPECT_EQ(Values(s), start);
    rig.Stack().redo();
    EXPECT_EQ(Values(s), Values(other));

    // Reset without a box: the reset values at once, one step.
    rig.C().ResetBtn->click();
    EXPECT_EQ(s.GetValue(Field::TLX1), TAlignSetting::StartValue(Field::TLX1));
    ASSERT_EQ(rig.Stack().count(), 2);
    EXPECT_EQ(rig.frame->UndoAction().text(), "&Undo Reset");
    rig.Stack().undo();
    EXPECT_EQ(Values(s), Values(other));
}

// Shift mode ticked after a step: its coupling must not bend what undo and redo put back.
// Putting B back over A while every output is shifted pushes each top-right past the edge
// and drops the top-left, however often the fields are walked.
TEST(ByHand, UndoAndRedoAreExactInShiftMode) {
    FrameRig rig;
    TAlignSetting& s = rig.S();
    TAlignSetting b;
    for (int n = 1; n <= kOutputCount; ++n) {
        s.SetValue(CornerField(n, 2), 1800);
        b.SetValue(CornerField(n, 0), 500 + n);
        b.SetValue(CornerField(n, 2), 1900 + n);
    }
    const TFieldValues a = Values(s);
    const QString path = QDir(rig.dir.path()).filePath("b.QLX");
    Must(SaveSettingFile(path.toStdString(), b));
    rig.Form().LoadSettingFrom(path);
    for (QCheckBox* shift : rig.C().shiftModes) shift->click();

    rig.Stack().undo();
    EXPECT_EQ(Values(s), a);
    rig.Stack().redo();
    EXPECT_EQ(Values(s), Values(b));
    EXPECT_EQ(rig.C().edits[I(Field::TRX4)]->text(), "1904");
    // Still shifted, from the values put back.
    rig.C().bars[I(Field::TLX1)]->setValue(511);
    EXPECT_EQ(s.GetValue(Field::TRX1), 1911);
}

struct BoxRig : FrameRig {
    sim::PtyBoxServer* server = nullptr;
    explicit BoxRig(sim::BoxEmulator& box) {
        Form().PortList().SetSimulatorBox(box);
        if (ConnectSimulator(Form())) server = Form().PortList().Simulator();
    }
    // Runs act, then waits for n frames and their replies, and gives what went out.
    std::vector<std::string> FramesOf(const std::function<void()>& act, std::size_t n) {
        server->ClearRecord();
        ReplyCounter replies(Form());
        act();
        EXPECT_TRUE(server->WaitForFrames(n, std::chrono::milliseconds(10000)));
        EXPECT_TRUE(replies.WaitFor(static_cast<int>(n)));
        return FrameTexts(*server);
    }
};

// A long session keeps the newest steps only: the history cannot grow without bound.
TEST(ByHand, TheHistoryKeepsTheNewestStepsOnly) {
    FrameRig rig;
    QScrollBar* bar = rig.C().bars[I(Field::LT)];
    const int steps = TUndoHistory::kStepLimit + 7;
    for (int i = 1; i <= steps; ++i) bar->setValue(i % 2 == 0 ? 2 : 1);
    EXPECT_EQ(rig.Stack().count(), TUndoHistory::kStepLimit);
    // The oldest went: undoing every kept step ends after the seventh move, not at the start.
    const int last = rig.S().GetValue(Field::LT);
    while (rig.Stack().canUndo()) rig.Stack().undo();
    EXPECT_EQ(rig.S().GetValue(Field::LT), 1);
    while (rig.Stack().canRedo()) rig.Stack().redo();
    EXPECT_EQ(rig.S().GetValue(Field::LT), last);
}

TEST(ByHandWithTheBox, KeysAndUndoInRealTimeSendWhatMovingTheBarsWould) {
    sim::BoxEmulator box(/*outputMode=*/2, /*model=*/100);
    BoxRig rig(box);
    ASSERT_NE(rig.server, nullptr);
    const TMainControls& c = rig.C();
    TAlignSetting& s = rig.S();
    Activate(*rig.frame);
    c.RealTimeMode->click();

    QScrollBar* bar = c.bars[I(Field::TLY2)];
    bar->setFocus();
    EXPECT_EQ(rig.FramesOf([&] { QTest::keyClick(bar, Qt::Key_Right); }, 1),
              std::vector<std::string>{"S00YAB0001"});
    EXPECT_EQ(rig.FramesOf([&] { QTest::keyClick(bar, Qt::Key_PageUp); }, 1),
              std::vector<std::string>{"S00YAB0011"});
    QScrollBar* wph = c.bars[I(Field::WPH)];
    wph->setFocus();
    EXPECT_EQ(rig.FramesOf([&] { QTest::keyClick(wph, Qt::Key_Left); }, 1),
              std::vector<std::string>{"S00HPA+049"});

    // Shift mode: TV1's top-left carries the top-right along, a frame each.
    c.shiftModes[0]->click();
    QScrollBar* tlx = c.bars[I(Field::TLX1)];
    s.SetValue(Field::TRX1, 1900);
    rig.Stack().clear();
    tlx->setFocus();
    const auto forward = rig.FramesOf([&] { QTest::keyClick(tlx, Qt::Key_PageUp); }, 4);
    EXPECT_EQ(forward,
              (std::vector<std::string>{"S00MMB+001", "S00UAA1910", "S00MMB+000", "S00XAA0010"}));
    // Undo and redo put back exactly the values before and after: a frame per value that
    // changes, in field order; shift mode is a way of editing, not part of the values.
    EXPECT_EQ(rig.FramesOf([&] { rig.Stack().undo(); }, 2),
              (std::vector<std::string>{"S00XAA0000", "S00UAA1900"}));
    EXPECT_EQ(s.GetValue(Field::TRX1), 1900);
    EXPECT_EQ(rig.FramesOf([&] { rig.Stack().redo(); }, 2),
              (std::vector<std::string>{"S00XAA0010", "S00UAA1910"}));
    // The bar still carries its partner afterwards.
    EXPECT_EQ(rig.FramesOf([&] { tlx->setValue(0); }, 4),
              (std::vector<std::string>{"S00MMB+001", "S00UAA1900", "S00MMB+000", "S00XAA0000"}));
    EXPECT_EQ(s.GetValue(Field::TRX1), 1900);
    c.shiftModes[0]->click();

    // A file load undone puts every changed value back, in field order.
    TAlignSetting other;
    for (Field f : kAllFields) other.SetValue(f, s.GetValue(f));
    other.SetValue(Field::TLX3, 100);
    other.SetValue(Field::WRV, 120);
    const QString path = QDir(rig.dir.path()).filePath("b.QLX");
    Must(SaveSettingFile(path.toStdString(), other));
    EXPECT_EQ(rig.FramesOf([&] { rig.Form().LoadSettingFrom(path); }, 2),
              (std::vector<std::string>{"S00XAC0100", "S00VRA+120"}));
    EXPECT_EQ(rig.FramesOf([&] { rig.Stack().undo(); }, 2),
              (std::vector<std::string>{"S00XAC0000", "S00VRA+100"}));
}

TEST(ByHandWithTheBox, AReadIsOneStepTakenWhenItEnds) {
    sim::BoxEmulator box(/*outputMode=*/2, /*model=*/100);
    box.SetValue(0, sim::CornerSlot(1, 'Y'), 44);
    box.SetValue(0, sim::kWarpRatioH, 150);
    BoxRig rig(box);
    ASSERT_NE(rig.server, nullptr);
    const TMainControls& c = rig.C();
    TAlignSetting& s = rig.S();
    const TFieldValues start = Values(s);
    c.ReadBtn->click();
    ASSERT_TRUE(WaitUntil([&] { return c.StatusPanel->isHidden(); }, 10000));
    EXPECT_EQ(s.GetValue(Field::TLY2), 44);
    const TFieldValues read = Values(s);
    ASSERT_EQ(rig.Stack().count(), 1);
    EXPECT_EQ(rig.frame->UndoAction().text(), "&Undo Read");
    // Reset with the box: one step when it has ended.
    c.ResetBtn->click();
    ASSERT_TRUE(WaitUntil([&] { return c.StatusPanel->isHidden(); }, 10000));
    ASSERT_EQ(rig.Stack().count(), 2);
    EXPECT_EQ(rig.frame->UndoAction().text(), "&Undo Reset");
    rig.Stack().undo();
    EXPECT_EQ(Values(s), read);
    // Undo does not talk to the box when real time is off.
    rig.server->ClearRecord();
    rig.Stack().undo();
    EXPECT_EQ(Values(s), start);
    rig.Stack().redo();
    EXPECT_EQ(Values(s), read);
    // A profile load marks the line: once it is there, whatever went before it has too.
    EXPECT_EQ(rig.FramesOf([&] { c.TntButton5->click(); }, 1),
              (std::vector<std::string>{"S00PFL+000"}));

    // In real time, undoing the read sends what moving the two changed bars back would.
    c.RealTimeMode->click();
    EXPECT_EQ(rig.FramesOf([&] { rig.Stack().undo(); }, 2),
              (std::vector<std::string>{"S00YAB0000", "S00HRA+100"}));
    EXPECT_EQ(Values(s), start);
}

void Mouse(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, w->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

TEST(ByHandDiagram, DraggingAndNudgingACornerMovesItThroughTheModel) {
    FrameRig rig;
    const TMainControls& c = rig.C();
    TAlignSetting& s = rig.S();
    s.SetValue(Field::TLX2, 300);
    s.SetValue(Field::TLY2, 200);
    c.ImgOn->click();
    TForm2& d = rig.Form().Form2();
    ASSERT_TRUE(d.isVisible());
    const QImage plain = d.Picture();
    QWidget* picture = &d.PictureWidget();

    // Hovering shows a marker and a pointer; leaving gives back the very same picture.
    const QPoint handle = TForm2::LogicalToPixel(300, 200);
    Mouse(picture, QEvent::MouseMove, handle + QPoint(1, -1), Qt::NoButton);
    ASSERT_TRUE(d.Hovered().has_value());
    EXPECT_EQ(d.Hovered()->output, 2);
    EXPECT_FALSE(d.Hovered()->right);
    EXPECT_EQ(picture->cursor().shape(), Qt::SizeAllCursor);
    EXPECT_NE(d.Picture(), plain);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(picture, &leave);
    EXPECT_FALSE(d.Hovered().has_value());
    EXPECT_EQ(d.Picture(), plain);

    // A drag in many small moves ends where the inverse mapping puts the last point.
    Mouse(picture, QEvent::MouseButtonPress, handle, Qt::LeftButton);
    const QPointF target(250.4, 120.6);
    for (int i = 1; i <= 20; ++i)
        Mouse(picture, QEvent::MouseMove, QPointF(handle) + (target - QPointF(handle)) * i / 20.0,
              Qt::LeftButton);
    Mouse(picture, QEvent::MouseButtonRelease, target, Qt::NoButton);
    const double exactX = target.x() * 21.0 / 5.0 - 40.0;
    const double exactY = target.y() * 21.0 / 5.0 - 18.0;
    EXPECT_NEAR(s.GetValue(Field::TLX2), exactX, 1.0);
    EXPECT_NEAR(s.GetValue(Field::TLY2), exactY, 1.0);
    EXPECT_EQ(c.bars[I(Field::TLX2)]->value(), s.GetValue(Field::TLX2));
    EXPECT_EQ(rig.Stack().count(), 1);
    EXPECT_EQ(rig.frame->UndoAction().text(), "&Undo TV2 top-left corner");

    // Beyond the output area the corner stops at its limits.
    const QPoint moved = TForm2::LogicalToPixel(s.GetValue(Field::TLX2), s.GetValue(Field::TLY2));
    Mouse(picture, QEvent::MouseButtonPress, moved, Qt::LeftButton);
    Mouse(picture, QEvent::MouseMove, QPointF(-5, -5), Qt::LeftButton);
    Mouse(picture, QEvent::MouseButtonRelease, QPointF(-5, -5), Qt::NoButton);
    EXPECT_EQ(s.GetValue(Field::TLX2), 0);
    EXPECT_EQ(s.GetValue(Field::TLY2), 0);
    ASSERT_TRUE(d.Selected().has_value());

    // The selected corner moves with the arrows: 1, or 10 with Shift; down is a larger Y.
    QTest::keyClick(&d, Qt::Key_Right);
    QTest::keyClick(&d, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(s.GetValue(Field::TLX2), 1);
    EXPECT_EQ(s.GetValue(Field::TLY2), 10);
    QTest::keyClick(&d, Qt::Key_Up);
    QTest::keyClick(&d, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(s.GetValue(Field::TLX2), 0);
    EXPECT_EQ(s.GetValue(Field::TLY2), 9);
    EXPECT_EQ(rig.Stack().count(), 6);
    rig.Stack().undo();
    rig.Stack().undo();
    rig.Stack().undo();
    rig.Stack().undo();
    rig.Stack().undo();
    EXPECT_NEAR(s.GetValue(Field::TLX2), exactX, 1.0);
    rig.Stack().undo();
    EXPECT_EQ(s.GetValue(Field::TLX2), 300);
    EXPECT_EQ(s.GetValue(Field::TLY2), 200);

    // In shift mode the top-right corner follows its bars: it cannot be taken.
    s.SetValue(Field::TRX2, 1000);
    s.SetValue(Field::TRY2, 500);
    const QPoint right =
        TForm2::LogicalToPixel(s.GetValue(Field::TRX2), s.GetValue(Field::TRY2)) - QPoint(1, 0);
    Mouse(picture, QEvent::MouseMove, right, Qt::NoButton);
    EXPECT_TRUE(d.Hovered().has_value());
    Mouse(picture, QEvent::MouseMove, QPointF(0, 0), Qt::NoButton);
    c.shiftModes[1]->click();
    Mouse(picture, QEvent::MouseMove, right, Qt::NoButton);
    EXPECT_FALSE(d.Hovered().has_value());
}

}  // namespace
}  // namespace trevok::ui::testing
