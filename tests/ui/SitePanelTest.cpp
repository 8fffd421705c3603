// File > Open Site...: the site panel offscreen against four emulated boxes on by-id-like links.
#include <gtest/gtest.h>

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <memory>

#include "UiTestSupport.h"
#include "files/SiteFile.h"
#include "sim/PtyBoxServer.h"
#include "support/Must.h"
#include "ui/frame/MainFrame.h"
#include "ui/site/SitePanel.h"

namespace trevok::ui::testing {
namespace {

struct TFourBoxes {
    QTemporaryDir dir;
    std::vector<std::unique_ptr<sim::PtyBoxServer>> servers;
    TSite site;
    std::string path;

    TFourBoxes() {
        site.name = "Hall A";
        for (int i = 0; i < 4; ++i) {
            // The last box is the single-output model, which the site does not expect.
            servers.push_back(
                std::make_unique<sim::PtyBoxServer>(sim::BoxEmulator(2, i == 3 ? 105 : 100)));
            const std::string link = dir.path().toStdString() + "/usb-FTDI_FT232R_USB_UART_B" +
                                     std::to_string(i) + "-if00-port0";
            Must(servers.back()->Start(link));
            TSiteBox box;
            box.name = "box" + std::to_string(i + 1);
            box.port = link;
            box.loopTime = 240;
            std::array<std::int32_t, kSiteIndexFieldCount> v = {
                10 * i, 5, 1900, 5, 0, 0, 1920, 0, 0, 0, 1920, 0, 0, 0, 1920, 0, 100, 100, 50, 50};
            box.indices[1] = v;
            box.wall[1] = {1920 * i, 0, 1920, 1080};
            box.wall[2] = {1920 * i, 1080, 1920, 1080};
            site.boxes.push_back(box);
        }
        path = dir.path().toStdString() + "/hall.json";
        // A key of someone else's tool, which the panel must keep.
        std::string text = SiteText(site);
        text.insert(text.find("\"boxes\""), "\"owner\": \"rig team\",\n  ");
        WriteAll(QString::fromStdString(path), QByteArray::fromStdString(text));
    }
};

QString Cell(TSitePanel& panel, int row, int column) {
    const auto* item = panel.Boxes().item(row, column);
    return item ? item->text() : QString();
}

bool RunAndWait(TSitePanel& panel, site::SiteAction action) {
    panel.Button(action).click();
    return WaitUntil([&] { return !panel.Running(); }, 30000);
}

TEST(SitePanel, RunsTheWholeSiteBesideTheWindowAndShowsTheWall) {
    TFourBoxes boxes;
    QTemporaryDir config;
    TMainFrame frame(config.path().toStdString() + "/");
    frame.show();
    const TMainControls& c = FindMainControls(frame.Form1());
    for (auto* shift : c.shiftModes) shift->setChecked(true);  // no effect on a site run

    // The menu item sits with the setting files, above Quit.
    QAction& open = frame.SiteMenu().Action();
    EXPECT_EQ(open.text(), "&Open Site...");
    const auto items = frame.FileMenu().actions();
    EXPECT_EQ(items.indexOf(&open), items.size() - 3);

    TSitePanel& panel = frame.SiteMenu().Panel();
    ASSERT_TRUE(panel.OpenSite(QString::fromStdString(boxes.path)));
    panel.show();
    ASSERT_EQ(panel.Boxes().rowCount(), 4);
    EXPECT_EQ(Cell(panel, 2, 0), "box3");
    EXPECT_EQ(Cell(panel, 2, 1).toStdString(), boxes.site.boxes[2].port);
    // Eight outputs on the wall, each with the quad of its box's index.
    ASSERT_EQ(panel.Wall().Outputs().size(), 8u);
    const TWallOutput& shifted = panel.Wall().Outputs()[2];  // box2 TV1
    ASSERT_TRUE(shifted.quad);
    EXPECT_DOUBLE_EQ((*shifted.quad)[0].x, 1920 + 10);
    EXPECT_FALSE(panel.Wall().grab().isNull());

    ASSERT_TRUE(RunAndWait(panel, site::SiteAction::Diff));
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(Cell(panel, row, 2), "answering, as expected") << row;
        EXPECT_FALSE(Cell(panel, row, 3).isEmpty());
        EXPECT_TRUE(Cell(panel, row, 4).startsWith("Fields that differ: "))
            << Cell(panel, row, 4).toStdString();
    }
    EXPECT_TRUE(
        Cell(panel, 3, 2).startsWith("answering, not as expected: model: site 100, box 105"))
        << Cell(panel, 3, 2).toStdString();
    EXPECT_TRUE(panel.Message().text().contains("box1: index 1 TRX1: site 1900, box 1920"))
        << panel.Message().text().toStdString();

    boxes.servers[3]->ClearRecord();
    ASSERT_TRUE(RunAndWait(panel, site::SiteAction::Push));
    EXPECT_EQ(Cell(panel, 1, 4), "as the site says");
    EXPECT_EQ(boxes.servers[1]->WithBox(
                  [](sim::BoxEmulator& b) { return b.Value(0, sim::CornerSlot(0, 'X')); }),
              10);
    // The box of another model heard the identification only.
    EXPECT_EQ(boxes.servers[3]->FrameCount(), 2u);
    EXPECT_TRUE(Cell(panel, 3, 4).startsWith("skipped, not touched"))
        << Cell(panel, 3, 4).toStdString();

    // Save Site needs a box picked first; the file stays as it was.
    const QByteArray before = ReadAll(QString::fromStdString(boxes.path));
    EXPECT_FALSE(panel.SaveSite());
    EXPECT_EQ(ReadAll(QString::fromStdString(boxes.path)), before);

    // A double click connects the window to the box; the site then waits for it to close.
    panel.ConnectBox(1);
    ASSERT_TRUE(frame.Form1().Link().IsOpen());
    EXPECT_EQ(frame.Form1().ConnectedPort().toStdString(), boxes.site.boxes[1].port);
    ASSERT_TRUE(WaitUntil([&] { return c.ReadBtn->isEnabled(); }));
    // A Read before the box has answered who it is would take that answer for a value.
    ASSERT_TRUE(WaitUntil([&] { return frame.Identity().Complete(); }));
    EXPECT_FALSE(panel.Run(site::SiteAction::Diff));
    EXPECT_FALSE(panel.Message().text().isEmpty());

    for (auto* shift : c.shiftModes) shift->setChecked(false);
    c.indexButtons[0]->click();
    c.ReadBtn->click();
    ASSERT_TRUE(WaitUntil([&] { return c.StatusPanel->isHidden(); }, 10000));
    EXPECT_EQ(frame.Form1().Setting().GetValue(Field::TLX1), 10);
    // Save Site keeps what the window holds, shift mode's carried corner included.
    c.shiftModes[1]->setChecked(true);
    c.bars[ToIndex(Field::TLY2)]->setValue(33);
    const std::int32_t carried = frame.Form1().Setting().GetValue(Field::TRY2);
    c.bars[ToIndex(Field::LT)]->setValue(300);
    ASSERT_TRUE(panel.SaveSite()) << panel.Message().text().toStdString();
    const TSite saved = Must(ReadSiteFile(boxes.path));
    const auto values = SiteIndexValues(saved.boxes[1], 1);
    EXPECT_EQ(values[ToIndex(Field::TLX1)], 10);
    EXPECT_EQ(values[ToIndex(Field::TLY2)], 33);
    EXPECT_EQ(values[ToIndex(Field::TRY2)], carried);
    EXPECT_EQ(saved.boxes[1].loopTime, 300);
    EXPECT_EQ(saved.boxes[0].indices, boxes.site.boxes[0].indices);
    EXPECT_TRUE(ReadAll(QString::fromStdString(boxes.path)).contains("\"owner\": \"rig team\""));
    c.CNTBTN->click();
}

// Someone else edits the site file while the panel is open (by hand, a pull of its repository,
// trevok-cli): every command works on the file as it is then.
TEST(SitePanel, EveryCommandTakesTheFileAsItIsNow) {
    TFourBoxes boxes;
    QTemporaryDir config;
    TMainFrame frame(config.path().toStdString() + "/");
    frame.show();
    const TMainControls& c = FindMainControls(frame.Form1());
    for (auto* shift : c.shiftModes) shift->setChecked(true);
    TSitePanel& panel = frame.SiteMenu().Panel();
    ASSERT_TRUE(panel.OpenSite(QString::fromStdString(boxes.path)));
    const auto edit = [&](const std::function<void(TSite&)>& change) {
        TSite site = Must(ReadSiteFile(boxes.path));
        change(site);
        Must(SaveSiteFile(boxes.path, site));
    };
    const auto boxValue = [&](int box, char slot) {
        return boxes.servers[static_cast<std::size_t>(box)]->WithBox(
            [&](sim::BoxEmulator& b) { return b.Value(0, sim::CornerSlot(1, slot)); });
    };

    // Push sends what the file says now.
    edit([](TSite& s) { s.boxes[1].indices[1][ToIndex(Field::TLY2)] = 44; });
    ASSERT_TRUE(RunAndWait(panel, site::SiteAction::Push));
    EXPECT_EQ(boxValue(1, 'Y'), 44);
    EXPECT_EQ(Cell(panel, 1, 4), "as the site says");

    // Pull merges into the file as it is now: an edit made meanwhile stays, and it says so.
    edit([](TSite& s) { s.boxes[0].wall[1] = {0, 0, 1280, 720}; });
    boxes.servers[2]->WithBox(
        [](sim::BoxEmulator& b) { b.SetValue(0, sim::CornerSlot(1, 'X'), 321); });
    ASSERT_TRUE(RunAndWait(panel, site::SiteAction::Pull));
    TSite pulled = Must(ReadSiteFile(boxes.path));
    EXPECT_EQ(pulled.boxes[0].wall.at(1), (TWallPlace{0, 0, 1280, 720}));
    EXPECT_EQ(SiteIndexValues(pulled.boxes[2], 1)[ToIndex(Field::TLX2)], 321);
    EXPECT_EQ(SiteIndexValues(pulled.boxes[1], 1)[ToIndex(Field::TLY2)], 44);
    EXPECT_TRUE(ReadAll(QString::fromStdString(boxes.path)).contains("\"owner\": \"rig team\""));
    EXPECT_TRUE(panel.Message().text().endsWith(
        QString("Wrote what 3 of 4 boxes hold into %1.").arg(QString::fromStdString(boxes.path))))
        << panel.Message().text().toStdString();

    // Save Site changes only its box's index, in the file as it is now.
    panel.ConnectBox(1);
    ASSERT_TRUE(frame.Form1().Link().IsOpen());
    ASSERT_TRUE(WaitUntil([&] { return frame.Identity().Complete(); }));
    edit([](TSite& s) {
        s.name = "Hall B";
        s.boxes[3].loopTime = 77;
    });
    c.shiftModes[1]->setChecked(false);
    c.bars[ToIndex(Field::TLX2)]->setValue(12);
    ASSERT_TRUE(panel.SaveSite()) << panel.Message().text().toStdString();
    TSite saved = Must(ReadSiteFile(boxes.path));
    EXPECT_EQ(saved.name, "Hall B");
    EXPECT_EQ(saved.boxes[3].loopTime, 77);
    EXPECT_EQ(SiteIndexValues(saved.boxes[1], 1)[ToIndex(Field::TLX2)], 12);
    EXPECT_EQ(saved.boxes[0].wall.at(1), (TWallPlace{0, 0, 1280, 720}));
    c.CNTBTN->click();

    // A file that does not read now is said so and left as it is, by every command.
    const QString path = QString::fromStdString(boxes.path);
    const QByteArray broken = ReadAll(path).replace("\"boxes\"", "\"boxes\" [");
    WriteAll(path, broken);
    for (site::SiteAction action : {site::SiteAction::Check, site::SiteAction::Push,
                                    site::SiteAction::Pull, site::SiteAction::Diff}) {
        EXPECT_FALSE(panel.Run(action));
        EXPECT_TRUE(panel.Message().text().startsWith(
            "The site file does not read now, so nothing was done and it stays as it is: "))
            << panel.Message().text().toStdString();
        EXPECT_TRUE(panel.Message().text().contains("hall.json:"))
            << panel.Message().text().toStdString();
    }
    panel.ConnectBox(1);
    EXPECT_FALSE(frame.Form1().Link().IsOpen());
    EXPECT_EQ(ReadAll(path), broken);
}

// Where the panel opens, what its table shows, what a double click leaves in the window, and
// the wall once the boxes have been heard.
TEST(SitePanel, OpensOnScreenShowsStatesAndDrawsWhatTheBoxesHold) {
    TFourBoxes boxes;
    QTemporaryDir config;
    TMainFrame frame(config.path().toStdString() + "/");
    const TMainControls& c = FindMainControls(frame.Form1());
    for (auto* shift : c.shiftModes) shift->setChecked(true);
    const QRect screen = frame.screen()->availableGeometry();
    frame.show();
    frame.move(screen.right() - frame.frameGeometry().width() - 20, screen.top() + 10);
    TSitePanel& panel = frame.SiteMenu().Panel();
    ASSERT_TRUE(panel.OpenSite(QString::fromStdString(boxes.path)));
    frame.SiteMenu().ShowPanel();
    EXPECT_TRUE(screen.contains(panel.frameGeometry()))
        << panel.frameGeometry().x() << "," << panel.frameGeometry().y() << " "
        << panel.frameGeometry().width() << " on " << screen.width();

    ASSERT_TRUE(RunAndWait(panel, site::SiteAction::Diff));
    // What the boxes hold is drawn beside the file's quads; every box differs from the file.
    for (const char* name : {"box1", "box2", "box3", "box4"})
        EXPECT_EQ(panel.Wall().Mark(name), TWallMark::Differs) << name;
    ASSERT_EQ(panel.Wall().Held().size(), 8u);
    const TWallOutput& held = panel.Wall().Held()[0];
    const TWallOutput& file = panel.Wall().Outputs()[0];
    ASSERT_TRUE(held.quad && file.quad);
    EXPECT_EQ(held.box, "box1");
    EXPECT_DOUBLE_EQ((*held.quad)[1].x, 1920);  // the box's TRX1
    EXPECT_DOUBLE_EQ((*file.quad)[1].x, 1900);

    // The long state of the box of another model has the room it needs.
    panel.resize(1500, panel.height());
    QCoreApplication::processEvents();
    const QString state = Cell(panel, 3, 2);
    EXPECT_GE(panel.Boxes().columnWidth(2),
              panel.Boxes().fontMetrics().horizontalAdvance(state) + 6)
        << state.toStdString();

    ASSERT_TRUE(RunAndWait(panel, site::SiteAction::Push));
    EXPECT_EQ(panel.Wall().Mark("box2"), TWallMark::Same);
    EXPECT_DOUBLE_EQ((*panel.Wall().Held()[0].quad)[1].x, 1900);
    boxes.servers[2]->Stop();
    ASSERT_TRUE(RunAndWait(panel, site::SiteAction::Check));
    EXPECT_EQ(panel.Wall().Mark("box3"), TWallMark::Silent);
    EXPECT_EQ(panel.Wall().Mark("box4"), TWallMark::Differs);
    EXPECT_EQ(panel.Wall().Mark("box1"), TWallMark::Same);
    EXPECT_FALSE(panel.Wall().grab().isNull());

    // A double click loads the site's index of that box into the window, here index 3.
    TSite site = Must(ReadSiteFile(boxes.path));
    site.boxes[1].indices[3] = site.boxes[1].indices[1];
    site.boxes[1].indices[3][ToIndex(Field::TLX1)] = 222;
    Must(SaveSiteFile(boxes.path, site));
    c.indexButtons[2]->click();
    panel.ConnectBox(1);
    ASSERT_TRUE(frame.Form1().Link().IsOpen());
    EXPECT_TRUE(c.indexButtons[2]->isChecked());
    EXPECT_EQ(frame.Form1().Setting().GetValue(Field::TLX1), 222);
    EXPECT_EQ(frame.Form1().Setting().GetValue(Field::TRX1), 1900);
    EXPECT_EQ(panel.Message().text(),
              "The window now holds index 3 of box2 as the site file has it.");
    ASSERT_TRUE(WaitUntil([&] { return frame.Identity().Complete(); }));
    ASSERT_TRUE(panel.SaveSite());
    EXPECT_EQ(Must(ReadSiteFile(boxes.path)).boxes[1].indices, site.boxes[1].indices);

    // Refused beside the window's connection, until that closes.
    EXPECT_FALSE(panel.Run(site::SiteAction::Diff));
    EXPECT_EQ(panel.Message().text(),
              "Close the window's connection first: the site panel opens the boxes itself.");
    c.CNTBTN->click();
    ASSERT_FALSE(frame.Form1().Link().IsOpen());
    EXPECT_TRUE(panel.Message().text().isEmpty()) << panel.Message().text().toStdString();
}

TEST(SitePanel, ARefusedSiteIsNamedWithItsPlaceAndNothingRuns) {
    QTemporaryDir config;
    TMainFrame frame(config.path().toStdString() + "/");
    TSitePanel& panel = frame.SiteMenu().Panel();
    const QString path = config.path() + "/bad.json";
    WriteAll(path, "{\"format\": 1, \"site\": \"x\",\n \"boxes\": [}\n");
    EXPECT_FALSE(panel.OpenSite(path));
    EXPECT_TRUE(panel.Message().text().contains("bad.json:2:12:"))
        << panel.Message().text().toStdString();
    EXPECT_EQ(panel.Boxes().rowCount(), 0);
    EXPECT_FALSE(panel.Button(site::SiteAction::Push).isEnabled());
    EXPECT_FALSE(panel.Run(site::SiteAction::Push));

    // Two names of one device would race on one line.
    const QString device = config.path() + "/ttyUSB7";
    WriteAll(device, "");
    QFile::link(device, config.path() + "/by-id-link");
    TSite twice;
    for (const QString& port : {device, config.path() + "/by-id-link"}) {
        TSiteBox box;
        box.name = port.toStdString();
        box.port = port.toStdString();
        twice.boxes.push_back(box);
    }
    Must(SaveSiteFile((config.path() + "/twice.json").toStdString(), twice));
    EXPECT_FALSE(panel.OpenSite(config.path() + "/twice.json"));
    EXPECT_TRUE(panel.Message().text().contains("are the same device"))
        << panel.Message().text().toStdString();
    EXPECT_EQ(panel.Boxes().rowCount(), 0);
}

TEST(SitePanel, TextsFollowTheLanguagePicked) {
    QTemporaryDir config;
    WriteAll(config.path() + "/UI.INI",
             "[English]\n[Deutsch]\nStr170=&Anlage \xC3\xB6\x66\x66nen...\nStr174=Holen\n");
    TMainFrame frame(config.path().toStdString() + "/");
    TSitePanel& panel = frame.SiteMenu().Panel();
    EXPECT_EQ(panel.Button(site::SiteAction::Pull).text(), "Pull");
    const TMainControls& c = FindMainControls(frame.Form1());
    const int deutsch = c.UIComboBox->findText("Deutsch");
    c.UIComboBox->setCurrentIndex(deutsch);
    emit c.UIComboBox->activated(deutsch);
    EXPECT_EQ(frame.SiteMenu().Action().text(),
              QString::fromUtf8("&Anlage \xC3\xB6\x66\x66nen..."));
    EXPECT_EQ(panel.Button(site::SiteAction::Pull).text(), "Holen");
    EXPECT_EQ(panel.Button(site::SiteAction::Push).text(), "Push") << "a missing key keeps English";
}

// A site spread over several machines: the boxes of other hosts are listed greyed and never
// opened, even where their port names a device that exists here.
TEST(SitePanel, BoxesOfOtherHostsAreGreyedAndNeverTouched) {
    qputenv("TREVOK_HOST", "rack1.example.org");
    TFourBoxes boxes;
    // rack1 by its short name, no host (this machine), and two boxes of other machines; the
    // one on rack2 names the port box1 has here, a path on rack2 that clashes with nothing.
    const char* hosts[] = {"rack1", "", "rack2", "rack3"};
    for (std::size_t i = 0; i < 4; ++i) {
        TSiteBox& box = boxes.site.boxes[i];
        box.host = hosts[i];
        box.indices = {{4, box.indices.at(1)}};  // an index other than 1
    }
    boxes.site.boxes[2].port = boxes.site.boxes[0].port;
    Must(SaveSiteFile(boxes.path, boxes.site));
    QTemporaryDir config;
    TMainFrame frame(config.path().toStdString() + "/");
    frame.show();
    const TMainControls& c = FindMainControls(frame.Form1());
    for (auto* shift : c.shiftModes) shift->setChecked(true);
    TSitePanel& panel = frame.SiteMenu().Panel();
    qunsetenv("TREVOK_HOST");
    ASSERT_TRUE(panel.OpenSite(QString::fromStdString(boxes.path)))
        << panel.Message().text().toStdString();
    ASSERT_EQ(panel.Boxes().rowCount(), 4);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < panel.Boxes().columnCount(); ++column)
            EXPECT_EQ(panel.Boxes().item(row, column)->flags().testFlag(Qt::ItemIsEnabled), row < 2)
                << row << " " << column;
    EXPECT_EQ(Cell(panel, 3, 1).toStdString(), "rack3: " + boxes.site.boxes[3].port);

    ASSERT_TRUE(RunAndWait(panel, site::SiteAction::Diff));
    EXPECT_EQ(Cell(panel, 0, 2), "answering, as expected");
    EXPECT_EQ(Cell(panel, 1, 2), "answering, as expected");
    for (int row : {2, 3}) EXPECT_EQ(Cell(panel, row, 2), "") << row;
    EXPECT_EQ(boxes.servers[2]->FrameCount(), 0u);
    EXPECT_EQ(boxes.servers[3]->FrameCount(), 0u);
    EXPECT_FALSE(panel.Message().text().contains("box3")) << panel.Message().text().toStdString();

    panel.ConnectBox(3);  // a double click on a greyed row
    EXPECT_FALSE(frame.Form1().Link().IsOpen());
    panel.ConnectBox(0);
    ASSERT_TRUE(frame.Form1().Link().IsOpen());
    EXPECT_EQ(frame.Form1().ConnectedPort().toStdString(), boxes.site.boxes[0].port);
    EXPECT_EQ(frame.Form1().SelectedIndex(), 4);
    c.CNTBTN->click();

    // Nothing of the site hangs here: nothing to run.
    for (TSiteBox& box : boxes.site.boxes) box.host = "rack9";
    for (std::size_t i = 0; i < 4; ++i)
        boxes.site.boxes[i].port = boxes.site.boxes[0].port + std::to_string(i);
    Must(SaveSiteFile(boxes.path, boxes.site));
    ASSERT_TRUE(panel.OpenSite(QString::fromStdString(boxes.path)));
    EXPECT_FALSE(panel.Button(site::SiteAction::Check).isEnabled());
    EXPECT_FALSE(panel.Run(site::SiteAction::Check));
}

}  // namespace
}  // namespace trevok::ui::testing
