// Box > Align With Camera, offscreen against the simulator and its emulated wall.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include "EmulatedWall.h"
#include "UiTestSupport.h"
#include "align/TargetsFile.h"
#include "camera/TestPattern.h"
#include "operations/IndexOperations.h"
#include "sim/PtyBoxServer.h"
#include "support/Must.h"
#include "ui/camera/CameraAlignDialog.h"
#include "ui/camera/CameraAlignItem.h"
#include "ui/camera/CameraView.h"
#include "ui/frame/FrameFeatureHost.h"
#include "ui/frame/MainFrame.h"

namespace trevok::ui::testing {
namespace {

using align::Corner;

// The frame is never shown or connected, so Align must give up on the missing port before it
// switches Real Time, moves a corner or records an undo step.
TEST(CameraAlign, WithNoPortOpenItSaysSoAndTouchesNothing) {
    QTemporaryDir dir;
    TMainFrame frame(dir.path().toStdString() + "/");
    TForm1& form = frame.Form1();
    EXPECT_EQ(frame.CameraAlign().Action().text(), "Ali&gn With Camera...");
    TCameraAlignDialog& d = frame.CameraAlign().Dialog();
    d.SetTarget(1, Corner::TopLeft, {100, 100});
    // Taken after SetTarget, so the comparison below covers only what Align does, not the placing
    // of the target.
    const auto before = form.History().Snapshot();
    const int steps = form.History().Stack().count();
    const align::TAlignResult r = d.Align();
    // A closed port gives the same status value as a camera that cannot be opened; only the
    // message tells the two apart, so both are checked.
    EXPECT_EQ(r.status, align::AlignStatus::CameraFailed);
    EXPECT_EQ(d.Status(), "Connect to the box first.");
    EXPECT_EQ(d.Outcome(), "Connect to the box first.");
    EXPECT_EQ(frame.statusBar()->currentMessage(), "Align With Camera: Connect to the box first.");
    EXPECT_EQ(form.History().Snapshot(), before);
    EXPECT_EQ(form.History().Stack().count(), steps);
    EXPECT_FALSE(FindMainControls(form).RealTimeMode->isChecked());
    // Nothing to open either: the camera's name is said, not thrown.
    EXPECT_FALSE(d.OpenCamera("/dev/video-none"));
    EXPECT_TRUE(d.Status().startsWith("The camera cannot be opened:")) << d.Status().toStdString();
}

// ctest runs this once more with TREVOK_CAMERA_MODULE naming no file (tests/ui/CMakeLists.txt):
// the module is loaded once per process, so that run cannot share a process with the others.
TEST(CameraModuleMissing, TheDialogSaysSoWhereTheCameraIsAskedForAndTheWindowWorks) {
    // Unset counts like a module that exists: either way the test skips before a frame is built.
    // It runs only when the variable is set and names no file.
    const char* module = std::getenv("TREVOK_CAMERA_MODULE");
    if (!module || QFileInfo::exists(module))
        GTEST_SKIP() << "runs with TREVOK_CAMERA_MODULE naming no file";
    QTemporaryDir dir;
    TMainFrame frame(dir.path().toStdString() + "/");
    TForm1& form = frame.Form1();
    const TMainControls& c = FindMainControls(form);
    c.ComComboBox1->setCurrentIndex(c.ComComboBox1->findText("Simulator"));
    c.CNTBTN->click();
    ASSERT_TRUE(WaitUntil([&] { return frame.Identity().Complete(); }));
    TCameraAlignDialog& d = frame.CameraAlign().Dialog();
    // Built from the variable itself, so the path may be anything. OpenCamera puts "The camera
    // cannot be opened: " in front of this text, while ShowPattern gives it bare, which is why the
    // two checks below differ.
    const QString missing = "camera support is not available: the camera module " +
                            QString::fromLocal8Bit(module) + " is missing";
    EXPECT_FALSE(d.OpenCamera("emulated-wall"));
    EXPECT_EQ(d.Status(), "The camera cannot be opened: " + missing);
    d.ShowPattern(true);
    EXPECT_EQ(d.PatternWindow(), nullptr);
    EXPECT_EQ(d.Status(), missing);
    d.SetLineUp(true);
    // Align asks for the camera again: its prefixed message has to replace the bare one that
    // ShowPattern left in the status.
    EXPECT_EQ(d.Align().status, align::AlignStatus::CameraFailed);
    EXPECT_EQ(d.Status(), "The camera cannot be opened: " + missing);
    // A run that fails on the camera must not leave the box controls locked.
    EXPECT_TRUE(c.RealTimeMode->isEnabled());
    // The rest of the window works: a Read.
    c.ReadBtn->click();
    EXPECT_TRUE(
        WaitUntil([&] { return !form.Runner().Running() && c.StatusPanel->isHidden(); }, 20000));
    EXPECT_TRUE(c.ReadBtn->isEnabled());
}

// Every test here starts from the same state: simulator connected, index 1 read into the window
// with output 1 at top-left (60, 40) and top-right (1850, 50), shift mode on, Real Time off,
// emulated camera open. The targets lie where the camera sees those corners at (80, 55) and (1830,
// 35), so a full run has to move them by +20, +15 and -20, -15.
class CameraAlignOnSimulator : public ::testing::Test {
protected:
    void SetUp() override {
        form_ = &frame_.Form1();
        sim::BoxEmulator box;
        // The emulator counts indexes and outputs from 0, so this is index 1, output 1. X and Y
        // are the top-left corner, U and V the top-right. Only the first pair is spelled out
        // because the list takes its element type from it.
        for (const auto& [slot, v] : {std::pair{'X', 60}, {'Y', 40}, {'U', 1850}, {'V', 50}})
            box.SetValue(0, sim::CornerSlot(0, slot), v);
        form_->PortList().SetSimulatorBox(box);
        const TMainControls& c = FindMainControls(*form_);
        c.ComComboBox1->setCurrentIndex(c.ComComboBox1->findText("Simulator"));
        c.CNTBTN->click();
        ASSERT_TRUE(form_->Link().IsOpen());
        // A Read before the box has answered who it is would take that answer for a value.
        ASSERT_TRUE(WaitUntil([&] { return frame_.Identity().Complete(); }));
        c.ReadBtn->click();
        // The value shows that the read has got as far as TRX1, which can be true while other
        // fields are still to come. The wait for the hidden panel after it makes sure the read has
        // ended before shift mode is touched.
        ASSERT_TRUE(
            WaitUntil([&] { return form_->Setting().GetValue(Field::TRX1) == 1850; }, 20000));
        ASSERT_TRUE(WaitUntil([&] { return c.StatusPanel->isHidden(); }, 10000));
        // Shift mode on: the run turns it off and puts it back.
        c.shiftModes[0]->setChecked(true);
        dialog_ = &frame_.CameraAlign().Dialog();
        ASSERT_TRUE(dialog_->OpenCamera("emulated-wall")) << dialog_->Status().toStdString();
        // The dialog's wall, built again: where the camera sees output 1's corners for values.
        const sim::EmulatedWall wall = Must(
            sim::EmulatedWall::Make(Must(camera::MakeTestPattern({1920, 1080})), {1920, 1080}, {}));
        // Targets are camera points, not box values. Asking the wall where known values appear
        // gives targets with a known answer, so the tests can check the result in box units.
        const cv::Point2d tl = wall.CameraPoint(1, 80, 55).value(),
                          tr = wall.CameraPoint(1, 1830, 35).value();
        dialog_->SetTarget(1, Corner::TopLeft, {tl.x, tl.y});
        dialog_->SetTarget(1, Corner::TopRight, {tr.x, tr.y});
    }

    // What the window holds for output 1, as top-left X, Y, then top-right X, Y. BoxValues uses
    // the same order, so the two arrays can be compared directly.
    std::array<std::int32_t, 4> Values() const {
        const TAlignSetting& s = form_->Setting();
        return {s.GetValue(Field::TLX1), s.GetValue(Field::TLY1), s.GetValue(Field::TRX1),
                s.GetValue(Field::TRY1)};
    }
    // The same four values as the emulated box holds them, whatever the window shows. The index
    // counts from 0: BoxValues(2) is index 3 in the window.
    std::array<std::int32_t, 4> BoxValues(int index = 0) {
        return form_->PortList().Simulator()->WithBox([index](const sim::BoxEmulator& b) {
            return std::array<std::int32_t, 4>{
                b.Value(index, sim::CornerSlot(0, 'X')), b.Value(index, sim::CornerSlot(0, 'Y')),
                b.Value(index, sim::CornerSlot(0, 'U')), b.Value(index, sim::CornerSlot(0, 'V'))};
        });
    }

    // Declared before frame_ because members are built in this order and destroyed in reverse: the
    // directory exists when the frame gets its path and outlives the frame.
    QTemporaryDir dir_;
    TMainFrame frame_{dir_.path().toStdString() + "/"};
    // Both pointers are set in SetUp and refer to objects reached through frame_; the fixture does
    // not own them.
    TForm1* form_ = nullptr;
    TCameraAlignDialog* dialog_ = nullptr;
};

TEST_F(CameraAlignOnSimulator, AlignMovesTheCornersOntoTheTargetsAsOneUndoStep) {
    const int steps = form_->History().Stack().count();
    // Returns only when the run has ended, so the results can be checked at once without a
    // WaitUntil.
    const align::TAlignResult r = dialog_->Align();
    ASSERT_EQ(r.status, align::AlignStatus::Done) << r.message;
    const std::array<std::int32_t, 4> want = {80, 55, 1830, 35};
    const auto got = Values();
    // One unit of tolerance, since the corners are placed by what the camera sees. Box against
    // window is compared exactly, because both must hold the same numbers.
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 1) << i;
    // The box got every move in real time and holds what the window shows.
    EXPECT_EQ(BoxValues(), got);
    EXPECT_EQ(dialog_->Status(), "Every corner is on its target.");
    EXPECT_FALSE(dialog_->View().Picture().isNull());
    // Shift mode and Real Time are as they were; the run is one step to undo.
    const TMainControls& c = FindMainControls(*form_);
    EXPECT_TRUE(c.shiftModes[0]->isChecked());
    EXPECT_FALSE(c.RealTimeMode->isChecked());
    // However many moves the run made, one undo has to lead back to the values SetUp read, not to
    // a position in between. Real Time is off again by now, so only the window's values are
    // checked after the undo.
    ASSERT_EQ(form_->History().Stack().count(), steps + 1);
    form_->History().Stack().undo();
    EXPECT_EQ(Values(), (std::array<std::int32_t, 4>{60, 40, 1850, 50}));
}

TEST_F(CameraAlignOnSimulator, WithIndexThreeSelectedOnlyIndexThreeMoves) {
    const TMainControls& c = FindMainControls(*form_);
    c.indexButtons[2]->click();
    // SetUp gave its values to index 1 only. This read brings in index 3's own values, so the run
    // starts from another position and must still reach the same targets.
    c.ReadBtn->click();
    ASSERT_TRUE(WaitUntil(
        [&] { return !form_->Link().OperationRunning() && c.StatusPanel->isHidden(); }, 20000));
    const auto firstBefore = BoxValues(0);
    const align::TAlignResult r = dialog_->Align();
    ASSERT_EQ(r.status, align::AlignStatus::Done) << r.message;
    const auto got = Values();
    const std::array<std::int32_t, 4> want = {80, 55, 1830, 35};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 1) << i;
    EXPECT_EQ(BoxValues(2), got);
    // Catches moves sent to the wrong index: index 1 has to keep exactly what it held before the
    // run, even though its corners are not on the targets.
    EXPECT_EQ(BoxValues(0), firstBefore);
    EXPECT_TRUE(c.indexButtons[2]->isChecked());
    EXPECT_EQ(form_->Setting().IndexLetter, 'C');
}

TEST_F(CameraAlignOnSimulator, EscDuringTheRunPutsTheStartingValuesBack) {
    // The run is an operation: Read, Write and Reset are locked while it moves the corners.
    bool readLocked = false;
    // Align blocks its caller but keeps handling events, so a timer set beforehand is the way to
    // act in the middle of the run. The Read button is sampled before Esc is pressed, while the
    // run still holds its lock. Should the run end before 1500 ms, readLocked stays false and the
    // test fails.
    QTimer::singleShot(1500, dialog_, [this, &readLocked] {
        readLocked = !FindMainControls(*form_).ReadBtn->isEnabled();
        QTest::keyClick(dialog_, Qt::Key_Escape);
    });
    const align::TAlignResult r = dialog_->Align();
    EXPECT_EQ(r.status, align::AlignStatus::Stopped);
    EXPECT_TRUE(readLocked);
    EXPECT_TRUE(FindMainControls(*form_).ReadBtn->isEnabled());
    const std::array<std::int32_t, 4> start = {60, 40, 1850, 50};
    // Compared exactly, with no tolerance: stopping restores the stored numbers instead of
    // steering back by camera, and the box must have received them too.
    EXPECT_EQ(Values(), start);
    EXPECT_EQ(BoxValues(), start);
    EXPECT_TRUE(dialog_->Status().endsWith("The box holds the values from before the run."))
        << dialog_->Status().toStdString();
    EXPECT_TRUE(FindMainControls(*form_).shiftModes[0]->isChecked());
}

TEST_F(CameraAlignOnSimulator, WhileAnotherOperationRunsItIsRefusedAndMovesNothing) {
    const auto before = BoxValues();
    // Started through the host and not waited for, so it is still running when Align is called on
    // the next line.
    ASSERT_TRUE(frame_.Host().Start("Read", std::make_unique<TReadIndex>(2), {}));
    const align::TAlignResult r = dialog_->Align();
    EXPECT_NE(r.status, align::AlignStatus::Done);
    EXPECT_EQ(dialog_->Status(),
              "Align With Camera did not start: the box is busy with another operation.")
        << dialog_->Status().toStdString();
    // A refused run must not have begun its preparations: shift mode is not switched off and Real
    // Time is not switched on.
    EXPECT_TRUE(FindMainControls(*form_).shiftModes[0]->isChecked());
    EXPECT_FALSE(FindMainControls(*form_).RealTimeMode->isChecked());
    // The read has to finish before the box is compared, and before the fixture takes the frame
    // down.
    ASSERT_TRUE(WaitUntil([&] { return !form_->Runner().Running(); }, 20000));
    EXPECT_EQ(BoxValues(), before);
}

// The live view goes on after a run; how the run ended stays said, in the dialog and in the
// window's status line, with what is left of the error.
TEST_F(CameraAlignOnSimulator, HowTheRunEndedStaysSaidWhileTheCameraGoesOn) {
    const align::TAlignResult r = dialog_->Align();
    ASSERT_EQ(r.status, align::AlignStatus::Done) << r.message;
    // Refresh takes a new picture and overwrites Status with the marker line. Outcome has its own
    // label, which is why the result survives it.
    dialog_->Refresh();
    EXPECT_TRUE(dialog_->Status().startsWith("Markers found:")) << dialog_->Status().toStdString();
    const auto* outcome = dialog_->findChild<QLabel*>("CameraOutcome");
    ASSERT_NE(outcome, nullptr);
    // Asks whether the label would be visible if the dialog were, so the check does not depend on
    // the dialog being shown.
    EXPECT_TRUE(outcome->isVisibleTo(dialog_));
    // The pattern also bounds the error: "0.42, -0.08 units at output 1 top-left." matches, while
    // "1.00, 0.00" does not, so each axis must end less than one unit off.
    EXPECT_TRUE(outcome->text().contains(QRegularExpression(
        "^Every corner is on its target\\. Largest error left: -?0\\.\\d\\d, -?0\\.\\d\\d units at "
        "output 1 top-(left|right)\\.$")))
        << outcome->text().toStdString();
    EXPECT_EQ(frame_.statusBar()->currentMessage(), "Align With Camera: " + outcome->text());

    // Refused: said the same way.
    ASSERT_TRUE(frame_.Host().Start("Read", std::make_unique<TReadIndex>(2), {}));
    // The result is not needed here; the label found earlier must now show the refusal in place of
    // the first run's outcome.
    dialog_->Align();
    EXPECT_EQ(outcome->text(),
              "Align With Camera did not start: the box is busy with another operation.");
    EXPECT_EQ(frame_.statusBar()->currentMessage(), "Align With Camera: " + outcome->text());
    ASSERT_TRUE(WaitUntil([&] { return !form_->Runner().Running(); }, 20000));
}

// Targets of another camera load onto the camera in use, which stays; the dialog says they
// were taken elsewhere.
TEST_F(CameraAlignOnSimulator, LoadedTargetsKeepTheCameraInUse) {
    // Differs from the camera in use in both name and size, so that both sentences of the outcome
    // are called for.
    align::TAlignTargets other;
    other.camera = "file:/srv/hall/wall.png";
    other.width = 640;
    other.height = 480;
    other.outputs[1][0] = align::TPoint{100, 80};
    const QString path = dir_.path() + "/other.json";
    ASSERT_TRUE(align::WriteTargetsFile(path.toStdString(), other));
    auto* camera = dialog_->findChild<QComboBox*>("CameraSource");
    ASSERT_NE(camera, nullptr);
    ASSERT_TRUE(dialog_->LoadTargetsFrom(path));
    EXPECT_EQ(camera->currentText(), "Emulated wall");
    EXPECT_EQ(dialog_->Targets().outputs.at(1)[0]->x, 100);
    const QImage& seen = dialog_->View().Picture();
    ASSERT_FALSE(seen.isNull());
    // The size in use is taken from the picture itself, so the test does not depend on the
    // resolution the emulated camera delivers.
    EXPECT_EQ(dialog_->Outcome(),
              QString("These targets were taken with file:/srv/hall/wall.png; the camera in use "
                      "stays Emulated wall. These targets were taken at 640 x 480; the camera in "
                      "use gives %1 x %2.")
                  .arg(seen.width())
                  .arg(seen.height()));
    // The picture still comes from the wall.
    dialog_->Refresh();
    EXPECT_TRUE(dialog_->Status().startsWith("Markers found:")) << dialog_->Status().toStdString();

    // Taken with this camera at its size: nothing to say.
    other.camera = "Emulated wall";
    // With name and size both matching, loading the file again must also clear the message left by
    // the first load.
    other.width = seen.width();
    other.height = seen.height();
    ASSERT_TRUE(align::WriteTargetsFile(path.toStdString(), other));
    ASSERT_TRUE(dialog_->LoadTargetsFrom(path));
    EXPECT_TRUE(dialog_->Outcome().isEmpty()) << dialog_->Outcome().toStdString();
}

TEST_F(CameraAlignOnSimulator, ThePatternFillsTheChosenScreenUntilTakenAway) {
    dialog_->ShowPattern(true);
    ASSERT_NE(dialog_->PatternWindow(), nullptr);
    EXPECT_TRUE(dialog_->PatternWindow()->isVisible());
    dialog_->ShowPattern(false);
    // Taking the pattern away leaves no window at all, not a hidden one, so callers have to check
    // the pointer before using it.
    EXPECT_EQ(dialog_->PatternWindow(), nullptr);
}

}  // namespace
}  // namespace trevok::ui::testing
