// The window reaching a box behind ser2net: the name typed into Other port..., the connection,
// a read, and the port remembered for the next start.
#include <gtest/gtest.h>

#include <QInputDialog>
#include <QLineEdit>

#include "UiTestSupport.h"
#include "sim/PtyBoxServer.h"
#include "support/Must.h"
#include "support/Ser2net.h"
#include "ui/frame/PortList.h"

namespace trevok::ui::testing {
namespace {

using trevok::testing::Ser2netMode;
using trevok::testing::Ser2netServer;

std::vector<std::string> Frames(const sim::PtyBoxServer& box) {
    std::vector<std::string> frames;
    for (const auto& f : box.Record()) frames.push_back(f.Bytes.substr(0, 10));
    return frames;
}

TEST(WindowOverNetwork, OtherPortTakesADeviceServerAndTheWindowWorksThroughIt) {
    if (Ser2netServer::Program().empty())
        GTEST_SKIP() << "ser2net is not installed (scripts/install-deps.sh installs it)";
    sim::BoxEmulator emulated(/*outputMode=*/1, /*model=*/100);
    emulated.SetValue(2, sim::CornerSlot(0, 'Y'), 40);
    emulated.SetValue(2, sim::CornerSlot(1, 'X'), 500);
    sim::PtyBoxServer box(emulated);
    Must(box.Start());
    Ser2netServer server({{box.SlavePath(), Ser2netMode::Raw}});
    ASSERT_TRUE(server.Started()) << server.Error();
    const QString name = QString::fromStdString(server.PortName(0));

    WindowRig rig;
    const TMainControls& c = rig.C();
    // Other port... asks; the network name is listed as it is, not as a missing path.
    ModalHand typeName([&name](QWidget* w) {
        auto* dialog = qobject_cast<QInputDialog*>(w);
        if (!dialog) return false;
        dialog->setTextValue(name);
        dialog->accept();
        return true;
    });
    const int other = c.ComComboBox1->count() - 1;
    c.ComComboBox1->setCurrentIndex(other);
    emit c.ComComboBox1->activated(other);
    ASSERT_TRUE(typeName.Seen());
    EXPECT_EQ(rig.form->PortList().SelectedPath(), name);
    EXPECT_EQ(c.ComComboBox1->currentText(), name);

    ReplyCounter replies(*rig.form);
    c.CNTBTN->click();
    ASSERT_TRUE(rig.form->Link().IsOpen());
    ASSERT_TRUE(replies.WaitFor(2));
    EXPECT_EQ(Frames(box), (std::vector<std::string>{"S00OPMR000", "S00MDNR001"}));
    EXPECT_EQ(rig.form->Setting().MaxX, 1280);

    // Index 3, with shift mode on: the read fills the window exactly as on a serial line.
    c.indexButtons[2]->click();
    c.shiftModes[0]->click();
    box.ClearRecord();
    c.ReadBtn->click();
    ASSERT_TRUE(WaitUntil([&] { return c.StatusPanel->isHidden(); }, 10000));
    const auto read = Frames(box);
    ASSERT_EQ(read.size(), 22u);
    EXPECT_EQ(read.front(), "S00XCAR000");
    EXPECT_EQ(c.edits[ToIndex(Field::TLY1)]->text(), "40");
    EXPECT_EQ(c.edits[ToIndex(Field::TLX2)]->text(), "500");

    c.CNTBTN->click();
    EXPECT_FALSE(rig.form->Link().IsOpen());

    // Remembered once a box answered on it, and preselected at the next start.
    auto next = std::make_unique<TForm1>(rig.dir.path().toStdString() + "/");
    EXPECT_EQ(next->PortList().SelectedPath(), name);
}

TEST(WindowOverNetwork, AServerThatCannotBeReachedIsAnErrorBoxAndTheWindowStaysClosed) {
    WindowRig rig;
    const TMainControls& c = rig.C();
    // Nobody listens on port 1 of the loopback.
    const QString name = QStringLiteral("tcp://127.0.0.1:1");
    MessageBoxCatcher box;
    rig.form->PortList().AddGivenPort(name);
    c.CNTBTN->click();
    ASSERT_TRUE(WaitUntil([&] { return box.hand.Seen(); }, 10000));
    EXPECT_TRUE(box.text.contains(QStringLiteral("cannot reach 127.0.0.1:1: ")))
        << box.text.toStdString();
    EXPECT_FALSE(rig.form->Link().IsOpen());
    EXPECT_EQ(c.CNTBTN->text(), "Connect");
}

}  // namespace
}  // namespace trevok::ui::testing
