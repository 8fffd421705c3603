// Each window feature against a face with no window behind it: no pty, no main window. What a
// feature asks of the window and what it does with the answers.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QPlainTextEdit>

#include "EmulatedWall.h"
#include "FakeFeatureHost.h"
#include "UiTestSupport.h"
#include "camera/TestPattern.h"
#include "files/SiteFile.h"
#include "support/Must.h"
#include "ui/camera/CameraAlignDialog.h"
#include "ui/camera/CameraAlignItem.h"
#include "ui/features/BoxVerify.h"
#include "ui/features/CaptionKeys.h"
#include "ui/features/SafetyCopies.h"
#include "ui/features/TrafficWindow.h"
#include "ui/features/WholeBoxBackup.h"
#include "ui/site/SitePanel.h"

namespace trevok::ui::testing {
namespace {

TEST(VerifyOnFakeHost, GreysWithTheBoxAndComparesTheSelectedIndex) {
    FakeFeatureHost host;
    TBoxVerify verify(host, nullptr);
    verify.ApplyCaptions();
    EXPECT_FALSE(verify.Action().isEnabled());
    host.portOpen = true;
    host.StateChanged();
    EXPECT_TRUE(verify.Action().isEnabled());
    host.realTime = true;
    host.StateChanged();
    EXPECT_FALSE(verify.Action().isEnabled());
    host.realTime = false;

    host.selected = 3;
    host.values[0] = 77;
    verify.Start();
    ASSERT_EQ(host.started.size(), 1u);
    EXPECT_EQ(host.driver.calls, (std::vector<std::string>{"checked read 3"}));

    TOperationResult r;
    r.Kind = TResultKind::Different;
    r.Index = 3;
    r.Indices.push_back({});
    r.Indices.back().Differences = {{Field::TLX1, 77, 70}};
    MessageBoxCatcher box;
    host.Finish(r);
    ASSERT_TRUE(WaitUntil([&] { return box.hand.Seen(); }));
    EXPECT_TRUE(box.text.contains(QRegularExpression("TLX1 +77 +70"))) << box.text.toStdString();

    // Refused: the host says why; the last result is not taken for this one.
    host.refusal = TRefusal::Busy;
    verify.Start();
    EXPECT_TRUE(verify.LastResult().isEmpty());
    EXPECT_TRUE(host.started.empty());
}

TEST(SafetyCopiesOnFakeHost, TakeWriteAndResetOverOnlyWhenOnAndNeverFallBackToAPlainOverwrite) {
    FakeFeatureHost host;
    TSafetyCopies copies(host, nullptr);
    QTemporaryDir folder;
    copies.SetFolder(folder.path().toStdString());
    ASSERT_EQ(host.gates.size(), 1u);
    host.portOpen = true;
    host.selected = 4;

    copies.OnAction().setChecked(false);
    EXPECT_FALSE(host.gates[0](TOverwrite::Write));  // the button's own write goes ahead
    EXPECT_TRUE(host.started.empty());

    copies.OnAction().setChecked(true);
    EXPECT_TRUE(host.gates[0](TOverwrite::Reset));
    ASSERT_EQ(host.started.size(), 1u);
    EXPECT_EQ(host.started[0].name, "Reset after a safety copy");
    EXPECT_EQ(host.started[0].undoStep, "Reset");
    // The copy is read first, from the index about to be overwritten.
    EXPECT_EQ(host.driver.calls, (std::vector<std::string>{"read 4"}));

    // Refused (busy): still taken over, so nothing is overwritten without its copy.
    host.refusal = TRefusal::Busy;
    EXPECT_TRUE(host.gates[0](TOverwrite::Write));
    EXPECT_EQ(host.started.size(), 1u);
}

TEST(WholeBoxBackupOnFakeHost, ARestoreNeedsAPortAndAWholeFolderBeforeTheBoxIsTouched) {
    FakeFeatureHost host;
    TWholeBoxBackup whole(host, nullptr, [] { return std::nullopt; });
    whole.ApplyCaptions();
    QTemporaryDir empty;
    whole.RestoreFrom(empty.path());
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], "Restore Whole Box needs a box: connect first.");

    host.portOpen = true;
    MessageBoxCatcher box;
    whole.RestoreFrom(empty.path());
    ASSERT_TRUE(WaitUntil([&] { return box.hand.Seen(); }));
    EXPECT_TRUE(box.text.contains("INDEX01.QLX")) << box.text.toStdString();
    EXPECT_TRUE(host.started.empty());
    EXPECT_TRUE(host.driver.calls.empty());
}

TEST(TrafficOnFakeHost, ShowsWhatTheLogKeptAndListensOnlyWhileOpen) {
    FakeFeatureHost host;
    TTrafficView traffic(host, nullptr);
    traffic.ApplyCaptions();
    EXPECT_EQ(traffic.Action().text(), "Traffic");
    TTraceEntry e;
    e.sent = true;
    e.size = 12;
    for (std::size_t i = 0; i < 12; ++i) e.bytes[i] = static_cast<std::uint8_t>("WA0000000000"[i]);
    const auto lines = [&] { return traffic.Window().Lines().blockCount(); };
    host.log.Add(e);
    traffic.Action().trigger();
    ASSERT_TRUE(traffic.Window().isVisible());
    EXPECT_EQ(lines(), 1);
    EXPECT_EQ(traffic.Window().windowTitle(), "Traffic");
    host.log.Add(e);
    EXPECT_EQ(lines(), 2);

    // Closed by its title bar: the item follows, and the view no longer listens.
    traffic.Window().close();
    EXPECT_FALSE(traffic.Action().isChecked());
    host.log.Add(e);
    EXPECT_EQ(lines(), 2);
    traffic.Action().trigger();
    EXPECT_EQ(lines(), 3);
}

// The emulated wall shows what the recording driver's box was sent; the run moves output 1's
// corners onto targets through the operation's own real-time path, to the selected index.
TEST(CameraItemOnFakeHost, TheRunMovesTheSelectedIndexLiveWithShiftModeOffWhateverTheWindowSays) {
    FakeFeatureHost host;
    TCameraAlignItem item(host, &host.DialogParent());
    EXPECT_EQ(item.Action().text(), "Ali&gn With Camera...");
    TCameraAlignDialog& d = item.Dialog();
    auto* list = d.findChild<QComboBox*>("CameraSource");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->findData(QStringLiteral("emulated-wall")), -1);  // no simulator, no wall

    TAlignSetting& s = host.driver.setting;
    for (const auto& [f, v] :
         {std::pair{Field::TLX1, 60}, {Field::TLY1, 40}, {Field::TRX1, 1850}, {Field::TRY1, 50}})
        s.SetValue(f, v);
    host.driver.box = SnapshotValues(s);
    s.ShiftMode[0] = true;
    host.wall.live = [&host] {
        sim::TWallValues v{};
        for (int o = 0; o < 4; ++o) {
            const auto at = [&](int k) {
                return host.driver.box[static_cast<std::size_t>(o * 4 + k)];
            };
            v[static_cast<std::size_t>(o)] = {at(0), at(1), at(2), at(3)};
        }
        return v;
    };
    const sim::EmulatedWall wall = Must(
        sim::EmulatedWall::Make(Must(camera::MakeTestPattern({1920, 1080})), {1920, 1080}, {}));
    const cv::Point2d tl = wall.CameraPoint(1, 80, 55).value(),
                      tr = wall.CameraPoint(1, 1830, 35).value();
    d.SetTarget(1, align::Corner::TopLeft, {tl.x, tl.y});
    d.SetTarget(1, align::Corner::TopRight, {tr.x, tr.y});

    // No port: said, nothing started.
    EXPECT_EQ(d.Align().status, align::AlignStatus::CameraFailed);
    EXPECT_EQ(d.Outcome(), "Connect to the box first.");
    EXPECT_TRUE(host.started.empty() && host.ended.empty());

    host.portOpen = true;
    ASSERT_TRUE(d.OpenCamera("emulated-wall")) << d.Status().toStdString();
    host.refusal = TRefusal::Busy;
    EXPECT_NE(d.Align().status, align::AlignStatus::Done);
    EXPECT_EQ(d.Outcome(),
              "Align With Camera did not start: the box is busy with another operation.");
    EXPECT_TRUE(host.driver.calls.empty());

    host.refusal.reset();
    host.selected = 3;
    const align::TAlignResult r = d.Align();
    ASSERT_EQ(r.status, align::AlignStatus::Done) << r.message;
    ASSERT_EQ(host.ended.size(), 1u);
    EXPECT_EQ(host.ended[0].undoStep, "Align With Camera");
    const std::vector<std::string>& calls = host.driver.calls;
    ASSERT_GT(calls.size(), 1u);
    EXPECT_EQ(calls.front(), "select 3");
    for (std::size_t i = 1; i < calls.size(); ++i)
        EXPECT_TRUE(calls[i].starts_with("live T") && calls[i].ends_with("1")) << calls[i];
    for (const auto& shift : host.driver.shiftWhileLive)
        EXPECT_EQ(shift, (std::array<bool, kOutputCount>{})) << "shift mode on during a move";
    EXPECT_TRUE(s.ShiftMode[0]);
    // The box holds what the setting holds: every move went out.
    EXPECT_EQ(host.driver.box, SnapshotValues(s));
    EXPECT_NEAR(s.GetValue(Field::TLX1), 80, 1);
    EXPECT_NEAR(s.GetValue(Field::TRY1), 35, 1);
}

TEST(SiteMenuOnFakeHost, ConnectingABoxLoadsItsIndexAndSaveSiteKeepsTheWindowsValues) {
    FakeFeatureHost host;
    TSiteMenu menu(host, nullptr);
    // With the setting files, above the separator and Quit.
    const auto items = host.Menu(TMenuPlace::File).actions();
    EXPECT_EQ(items.indexOf(&menu.Action()), items.size() - 3);

    QTemporaryDir dir;
    TSite site;
    site.name = "Hall B";
    TSiteBox box;
    box.name = "left";
    box.port = dir.path().toStdString() + "/ttyLEFT";
    std::array<std::int32_t, kSiteIndexFieldCount> v = {
        7, 5, 1900, 5, 0, 0, 1920, 0, 0, 0, 1920, 0, 0, 0, 1920, 0, 100, 100, 50, 50};
    box.indices[2] = v;
    site.boxes.push_back(box);
    const QString path = dir.path() + "/hall.json";
    WriteAll(path, QByteArray::fromStdString(SiteText(site)));
    TSitePanel& panel = menu.Panel();
    ASSERT_TRUE(panel.OpenSite(path)) << panel.Message().text().toStdString();

    // Real Time would send the site's values as they go in: refused with a word.
    host.realTime = true;
    host.selected = 5;
    panel.ConnectBox(0);
    EXPECT_TRUE(host.putBackSteps.empty());
    EXPECT_EQ(host.selected, 5);

    host.realTime = false;
    host.connectedTo.clear();
    panel.ConnectBox(0);
    EXPECT_EQ(host.connectedTo, (std::vector<QString>{QString::fromStdString(box.port)}));
    EXPECT_EQ(host.selected, 2);  // the only index the site has for the box
    EXPECT_EQ(host.values, SiteIndexValues(box, 2));
    EXPECT_EQ(host.putBackSteps.size(), 1u);

    host.values[0] = 33;
    ASSERT_TRUE(panel.SaveSite()) << panel.Message().text().toStdString();
    const TSite saved = Must(ParseSite(ReadAll(path).toStdString()));
    EXPECT_EQ(saved.boxes.at(0).indices.at(2)[0], 33);
}

// The blocks of UI.INI keys are checked when the program is compiled; the check itself must
// see a collision.
static_assert(!CaptionKeysApart(std::array{TCaptionKeys{"a", 36, 60}, TCaptionKeys{"b", 59, 70}}));
static_assert(!CaptionKeysApart(std::array{TCaptionKeys{"a", 40, 40}}));
static_assert(CaptionKeysApart(std::array{TCaptionKeys{"a", 36, 60}, TCaptionKeys{"b", 60, 70}}));

}  // namespace
}  // namespace trevok::ui::testing
