// Align Wall under a window manager, with real key presses (XTEST, through xdotool): the
// dialog takes the keyboard from the site panel, Escape stops a run and puts every box back,
// a second Escape closes it.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTableWidget>

#include "SiteWallRig.h"
#include "UiTestSupport.h"
#include "X11Session.h"
#include "ui/frame/MainFrame.h"
#include "ui/site/SitePanel.h"
#include "ui/site/WallAlignDialog.h"

namespace trevok::ui::testing {
namespace {

// Waits for xdotool to end. QProcess::execute gives a negative number when the program cannot
// start or crashes, so that counts as a failed press too.
bool Press(const char* keys) {
    return QProcess::execute(QStringLiteral("xdotool"),
                             {QStringLiteral("key"), QString::fromLatin1(keys)}) == 0;
}

TEST(WallAlignUnderWM, EscapeStopsTheRunThenClosesTheDialog) {
    TREVOK_NEEDS_KEY_PRESSES();
    TSiteWallScene scene;
    ASSERT_TRUE(scene.ready);
    const std::string &path = scene.path, &picture = scene.picture;
    TEmulatedSiteWall& wall = scene.wall;
    // A copy taken before anything moves, to compare with once the run is stopped.
    const std::vector<sim::TWallValues> start = wall.Boxes().Live();

    TMainFrame frame(scene.dir.path().toStdString() + "/");
    frame.show();
    ASSERT_TRUE(WaitUntil([&] { return frame.isActiveWindow(); }));
    frame.SiteMenu().ShowPanel();
    TSitePanel& panel = frame.SiteMenu().Panel();
    ASSERT_TRUE(panel.OpenSite(QString::fromStdString(path)));
    TWallAlignDialog& dialog = panel.AlignWall();
    // A real key press goes to whichever window has the focus, so Escape must not be sent before
    // the dialog holds it.
    ASSERT_TRUE(WaitUntil([&] { return dialog.isActiveWindow(); }))
        << "the window manager did not give the dialog the keyboard";
    // The run has to be under way before the key is pressed: Escape in an idle dialog closes it,
    // as the second press below shows.
    ASSERT_TRUE(StartOnTheWall(dialog, wall, picture)) << dialog.Outcome().toStdString();
    ASSERT_TRUE(Press("Escape"));
    // The stop is not instant, since the boxes are put back first; the outcome and the values are
    // only read once the run has ended.
    ASSERT_TRUE(WaitUntil([&] { return !dialog.Running(); }, 60000));
    EXPECT_EQ(dialog.Outcome(), "Stopped: every box is back on its start values.");
    EXPECT_TRUE(dialog.isVisible()) << "Escape during a run stops it and keeps the dialog";
    const std::vector<sim::TWallValues> after = wall.Boxes().Live();
    for (std::size_t b = 0; b < start.size(); ++b) EXPECT_EQ(after[b][0].tlx, start[b][0].tlx) << b;

    // The focus is checked again, because this second press must reach the dialog and not the
    // window behind it.
    ASSERT_TRUE(WaitUntil([&] { return dialog.isActiveWindow(); }));
    ASSERT_TRUE(Press("Escape"));
    EXPECT_TRUE(WaitUntil([&] { return !dialog.isVisible(); }));
    // Which of the two windows gets the focus is up to the window manager, so either will do.
    EXPECT_TRUE(WaitUntil([&] { return panel.isActiveWindow() || frame.isActiveWindow(); }))
        << "closing the dialog leaves the keyboard with the program";
}

}  // namespace
}  // namespace trevok::ui::testing
