// The site panel's Align Wall: against the fake face (what it refuses, the layout it draws
// through the clicked corners, what Save Targets keeps), and end to end offscreen against
// the emulated wall of a site (every box on a pseudo-terminal, one camera picture file).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

#include "FakeFeatureHost.h"
#include "SiteWallRig.h"
#include "UiTestSupport.h"
#include "files/JsonText.h"
#include "support/Must.h"
#include "ui/camera/CameraView.h"
#include "ui/classic/MainWindow.h"
#include "ui/classic/MainWindowLayout.h"
#include "ui/classic/OutputColours.h"
#include "ui/frame/MainFrame.h"
#include "ui/site/SitePanel.h"
#include "ui/site/WallAlignDialog.h"

namespace trevok::ui::testing {
namespace {

TEST(WallAlign, RefusesWhatItCannotRunAndDrawsTheLayoutThroughTheClickedCorners) {
    QTemporaryDir dir;
    const std::string path = WriteTwoBoxSite(dir);
    FakeFeatureHost host;
    host.selected = 3;
    TWallAlignDialog dialog(host, nullptr);
    dialog.SetSite(QString::fromStdString(path));
    EXPECT_TRUE(dialog.windowTitle().contains("Hall W")) << dialog.windowTitle().toStdString();
    EXPECT_TRUE(dialog.windowTitle().contains("3")) << dialog.windowTitle().toStdString();
    ASSERT_EQ(dialog.Progress().rowCount(), 2);
    EXPECT_EQ(dialog.Progress().item(1, 0)->text(), "right");

    // The window holds a port: the run would open the boxes beside it.
    host.portOpen = true;
    EXPECT_FALSE(dialog.Align());
    EXPECT_EQ(dialog.Outcome(),
              "Close the window's connection first: Align Wall opens the boxes itself.");
    host.portOpen = false;
    // Every box hangs on another machine: nothing here to move, and no box is touched.
    dialog.SetHere([](const TSiteBox&) { return false; });
    EXPECT_FALSE(dialog.Align());
    EXPECT_EQ(dialog.Outcome(),
              "No box of this site hangs on this machine: Align Wall moves "
              "only this machine's boxes.");
    dialog.SetHere({});
    // No camera to open.
    EXPECT_FALSE(dialog.Align());
    EXPECT_TRUE(dialog.Outcome().startsWith("The camera cannot be opened"))
        << dialog.Outcome().toStdString();
    EXPECT_FALSE(dialog.Running());

    // The wall (3840 x 2160) clicked as a 960 x 540 rectangle at (100, 50): the layout is the
    // wall scaled by a quarter, each output's top edge in its colour.
    const align::TPoint clicked[4] = {{100, 50}, {1060, 50}, {1060, 590}, {100, 590}};
    for (int i = 0; i < 4; ++i) dialog.SetWallCorner(i, clicked[i]);
    EXPECT_EQ(dialog.View().Points().size(), 4u);
    int edges = 0;
    for (const TCameraLine& l : dialog.View().Lines()) {
        if (l.dashed) continue;
        ++edges;
        // A top edge is a quarter of 1920 long and lies on a row of the wall.
        EXPECT_NEAR(l.to.x - l.from.x, 480, 1e-6);
        EXPECT_NEAR(l.from.y, l.to.y, 1e-6);
        EXPECT_TRUE(std::abs(l.from.y - 50) < 1e-6 || std::abs(l.from.y - 320) < 1e-6) << l.from.y;
        const int output = l.from.y < 100 ? 1 : 2;
        EXPECT_EQ(l.colour, OutputColour(output));
    }
    EXPECT_EQ(edges, 4);
    // Fit to the pictures takes the clicks away from the picture.
    dialog.SetFitToPictures(true);
    EXPECT_TRUE(dialog.View().Points().empty());
    dialog.SetFitToPictures(false);

    // Save Targets keeps the corners in the site file and every member it does not know.
    ASSERT_TRUE(dialog.SaveTargets()) << dialog.Outcome().toStdString();
    const TSite saved = Must(ReadSiteFile(path));
    ASSERT_TRUE(saved.camera);
    ASSERT_TRUE(saved.camera->wallCorners);
    EXPECT_DOUBLE_EQ((*saved.camera->wallCorners)[2].cameraX, 1060);
    EXPECT_DOUBLE_EQ((*saved.camera->wallCorners)[2].cameraY, 590);
    EXPECT_NE(ReadAll(QString::fromStdString(path)).indexOf("kept as it is"), -1);
    // Opened again, the dialog starts from the file's corners.
    TWallAlignDialog again(host, nullptr);
    again.SetSite(QString::fromStdString(path));
    EXPECT_EQ(again.View().Points().size(), 4u);
}

TEST(WallAlign, StopsAndPutsEveryBoxBackThenAlignsTheEmulatedSiteWall) {
    TSiteWallScene scene;
    ASSERT_TRUE(scene.ready);
    const std::string &path = scene.path, &picture = scene.picture;
    TEmulatedSiteWall& wall = scene.wall;
    const std::vector<sim::TWallValues> start = wall.Boxes().Live();

    FakeFeatureHost host;
    host.selected = 3;  // the boxes' index 3 is moved, not the one they show at start
    TWallAlignDialog dialog(host, nullptr);
    dialog.SetSite(QString::fromStdString(path));
    dialog.show();
    // Esc once the boxes are under way: every box back on its start values.
    ASSERT_TRUE(StartOnTheWall(dialog, wall, picture)) << dialog.Outcome().toStdString();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    ASSERT_TRUE(WaitUntil([&] { return !dialog.Running(); }, 60000));
    ASSERT_TRUE(dialog.LastOutcome());
    EXPECT_EQ(dialog.LastOutcome()->status, site::TWallAlignStatus::Stopped)
        << dialog.Outcome().toStdString();
    EXPECT_EQ(dialog.Outcome(), "Stopped: every box is back on its start values.");
    const std::vector<sim::TWallValues> after = wall.Boxes().Live();
    for (std::size_t b = 0; b < start.size(); ++b)
        for (std::size_t o = 0; o < 2; ++o) {
            EXPECT_EQ(after[b][o].tlx, start[b][o].tlx) << b << " " << o;
            EXPECT_EQ(after[b][o].trx, start[b][o].trx) << b << " " << o;
        }

    // The whole run: every corner on its target, each box said to be done.
    ASSERT_TRUE(dialog.Align()) << dialog.Outcome().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return !dialog.Running(); }, 110000));
    ASSERT_TRUE(dialog.LastOutcome());
    EXPECT_EQ(dialog.LastOutcome()->status, site::TWallAlignStatus::Done)
        << dialog.Outcome().toStdString();
    EXPECT_TRUE(dialog.Outcome().startsWith("Every corner of the wall is on its target"))
        << dialog.Outcome().toStdString();
    for (int row = 0; row < 2; ++row)
        EXPECT_EQ(dialog.Progress().item(row, 1)->text(), "every corner on its target");
    EXPECT_FALSE(host.messages.empty());
    // The boxes' index 3 holds the aligned corners; what they show is index 3 now.
    for (const auto& box : wall.Boxes().Live()) EXPECT_NE(box[0].trx, 1920);
}

TEST(WallAlign, ThePanelOffersAlignWallOnItsSite) {
    QTemporaryDir dir;
    const std::string path = WriteTwoBoxSite(dir);
    FakeFeatureHost host;
    TSitePanel panel(host);
    ASSERT_TRUE(panel.OpenSite(QString::fromStdString(path)));
    EXPECT_EQ(panel.AlignWallButton().text(), "Align &Wall...");
    ASSERT_TRUE(panel.AlignWallButton().isEnabled());
    panel.AlignWallButton().click();
    TWallAlignDialog* dialog = panel.findChild<TWallAlignDialog*>("WallAlignDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->Progress().rowCount(), 2);
    // Both would open the boxes: while the panel checks them, Align waits.
    ASSERT_TRUE(panel.Run(site::SiteAction::Check));
    ASSERT_TRUE(panel.Running());
    EXPECT_FALSE(dialog->Align());
    EXPECT_EQ(dialog->Outcome(),
              "The site panel is running a command on the boxes: wait for it to end.");
    EXPECT_TRUE(WaitUntil([&] { return !panel.Running(); }, 30000));
    // Reopened on the same site, what was clicked stays.
    dialog->SetWallCorner(0, {10, 20});
    dialog->close();
    panel.AlignWall();
    EXPECT_EQ(dialog->View().Points().size(), 1u);
    dialog->close();
}

TEST(WallAlign, TextsFollowTheLanguagePicked) {
    QTemporaryDir config;
    WriteAll(config.path() + "/UI.INI",
             "[English]\n[Deutsch]\nStr300=&Wand ausrichten...\nStr310=&Ausrichten\n");
    QTemporaryDir dir;
    const std::string path = WriteTwoBoxSite(dir);
    TMainFrame frame(config.path().toStdString() + "/");
    TSitePanel& panel = frame.SiteMenu().Panel();
    ASSERT_TRUE(panel.OpenSite(QString::fromStdString(path)));
    TWallAlignDialog& dialog = panel.AlignWall();
    auto* align = dialog.findChild<QPushButton*>("WallAlign");
    ASSERT_NE(align, nullptr);
    EXPECT_EQ(align->text(), "&Align");
    const TMainControls& c = FindMainControls(frame.Form1());
    const int deutsch = c.UIComboBox->findText("Deutsch");
    c.UIComboBox->setCurrentIndex(deutsch);
    emit c.UIComboBox->activated(deutsch);
    EXPECT_EQ(panel.AlignWallButton().text(), "&Wand ausrichten...");
    EXPECT_EQ(align->text(), "&Ausrichten");
    EXPECT_EQ(dialog.findChild<QPushButton*>("WallStop")->text(), "S&top")
        << "a missing key keeps English";
    dialog.close();
}

}  // namespace
}  // namespace trevok::ui::testing
