// The window against the emulated box on a real pseudo-terminal, through the same
// serial code a real adapter uses.
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "device/CommandFrame.h"
#include "sim/PtyBoxServer.h"

namespace trevok::ui::testing {
namespace {

std::vector<std::string> FrameTexts(const sim::PtyBoxServer& server) {
    std::vector<std::string> texts;
    for (const auto& frame : server.Record()) {
        EXPECT_EQ(frame.Bytes.size(), 12u);
        EXPECT_EQ(frame.Bytes.substr(10), "\r\n");
        texts.push_back(frame.Bytes.substr(0, 10));
    }
    return texts;
}

std::string Digits(int value, int width) {
    std::string s = std::to_string(value);
    return std::string(static_cast<std::size_t>(width) - s.size(), '0') + s;
}

// The 24 frames of a full write from index A, as the setting holds them.
std::vector<std::string> ExpectedWrite(const TAlignSetting& s) {
    std::vector<std::string> frames{"S00MMB+001"};
    for (int n = 1; n <= kOutputCount; ++n)
        for (int slot = 0; slot < 4; ++slot) {
            const Field f = CornerField(n, slot);
            frames.push_back(std::string("S00") + CornerLetter(f) + 'A' + OutputLetter(n) +
                             Digits(s.GetValue(f), 4));
        }
    auto warp = [&](const char* axisKind, Field f) {
        return std::string("S00") + axisKind + "A+" + Digits(s.GetValue(f), 3);
    };
    frames.push_back(warp("HR", Field::WRH));
    frames.push_back(warp("VR", Field::WRV));
    frames.push_back(warp("HP", Field::WPH));
    frames.push_back("S00MMB+000");
    frames.push_back(warp("VP", Field::WPV));
    frames.push_back("S00MLR+00" + std::to_string(s.GetValue(Field::LR)));
    frames.push_back("S00MLT+" + Digits(s.GetValue(Field::LT), 3));
    return frames;
}

TEST(EndToEnd, ConnectReadWriteAndRealTimeWithTheSimulator) {
    WindowRig rig;
    const TMainControls& c = rig.C();
    TAlignSetting& s = rig.form->Setting();

    sim::BoxEmulator box(/*outputMode=*/1, /*model=*/100);  // 1280 x 720
    box.SetValue(0, sim::CornerSlot(0, 'X'), 40);
    box.SetValue(0, sim::CornerSlot(0, 'U'), 1200);
    box.SetValue(0, sim::CornerSlot(2, 'V'), 700);
    box.SetValue(0, sim::kWarpRatioH, 150);
    box.SetValue(0, sim::kWarpPositionV, 80);
    box.SetLoop(3, 120);
    rig.form->PortList().SetSimulatorBox(box);

    // Connect: identification lowers the maxima to the box's resolution.
    ReplyCounter replies(*rig.form);
    c.ComComboBox1->setCurrentIndex(c.ComComboBox1->findText("Simulator"));
    c.CNTBTN->click();
    ASSERT_TRUE(rig.form->Link().IsOpen());
    sim::PtyBoxServer* server = rig.form->PortList().Simulator();
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(c.CNTBTN->text(), "Close");
    ASSERT_TRUE(replies.WaitFor(2));  // the resolution and the model
    EXPECT_EQ(FrameTexts(*server), (std::vector<std::string>{"S00OPMR000", "S00MDNR001"}));
    EXPECT_EQ(s.MaxY, 720);
    EXPECT_EQ(c.bars[ToIndex(Field::TRX1)]->maximum(), 1280);
    EXPECT_EQ(c.edits[ToIndex(Field::TRX4)]->text(), "1280");

    // Read: the box's values appear in the edits, labels and bars.
    server->ClearRecord();
    c.ReadBtn->click();
    EXPECT_FALSE(c.StatusPanel->isHidden());
    ASSERT_TRUE(WaitUntil([&] { return c.StatusPanel->isHidden(); }, 10000));
    const auto readFrames = FrameTexts(*server);
    ASSERT_EQ(readFrames.size(), 22u);
    EXPECT_EQ(readFrames.front(), "S00XAAR000");
    EXPECT_EQ(readFrames.back(), "S00MLTR000");
    EXPECT_EQ(c.edits[ToIndex(Field::TLX1)]->text(), "40");
    EXPECT_EQ(c.bars[ToIndex(Field::TRX1)]->value(), 1200);
    EXPECT_EQ(c.edits[ToIndex(Field::TRY3)]->text(), "700");
    EXPECT_EQ(c.valueLabels[ToIndex(Field::WRH)]->text(), "150");
    EXPECT_EQ(c.edits[ToIndex(Field::WPV)]->text(), "80");
    EXPECT_EQ(c.valueLabels[ToIndex(Field::LR)]->text(), "3");
    EXPECT_EQ(c.bars[ToIndex(Field::LT)]->value(), 120);

    // Change a value and write the whole setting back.
    c.bars[ToIndex(Field::TLX1)]->setValue(77);
    EXPECT_EQ(c.edits[ToIndex(Field::TLX1)]->text(), "77");
    server->ClearRecord();
    c.WriteBtn->click();
    ASSERT_TRUE(WaitUntil([&] { return c.StatusPanel->isHidden(); }, 10000));
    EXPECT_EQ(FrameTexts(*server), ExpectedWrite(s));
    EXPECT_EQ(
        server->WithBox([](sim::BoxEmulator& b) { return b.Value(0, sim::CornerSlot(0, 'X')); }),
        77);

    // Real time: each bar move sends exactly its own frame.
    c.RealTimeMode->click();
    server->ClearRecord();
    c.bars[ToIndex(Field::TLY1)]->setValue(33);
    c.bars[ToIndex(Field::WRH)]->setValue(60);
    const int before = replies.Count();
    ASSERT_TRUE(server->WaitForFrames(2, std::chrono::milliseconds(10000)));
    // Their replies are taken up in the idle step, and nothing more goes out.
    ASSERT_TRUE(replies.WaitFor(before + 2));
    EXPECT_EQ(FrameTexts(*server), (std::vector<std::string>{"S00YAA0033", "S00HRA+060"}));
    EXPECT_TRUE(c.StatusPanel->isHidden());

    // Close: the simulator stops with the line.
    c.CNTBTN->click();
    EXPECT_FALSE(rig.form->Link().IsOpen());
    EXPECT_EQ(rig.form->PortList().Simulator(), nullptr);
    EXPECT_EQ(c.CNTBTN->text(), "Connect");
}

TEST(EndToEnd, LanguageSwitchWhileConnectedAndWaiting) {
    WindowRig rig([](const QString& dir) {
        WriteAll(QDir(dir).filePath("UI.INI"),
                 "[English]\n[Deutsch]\nStr12=Verbinden\nStr13=Trennen\nStr21=Bitte warten\n"
                 "Str35=Keine Antwort\n");
    });
    const TMainControls& c = rig.C();
    sim::TFaults silent;
    silent.SilentAfter = 2;  // identification answered, the read not
    ASSERT_TRUE(ConnectSimulator(*rig.form));
    sim::PtyBoxServer* server = rig.form->PortList().Simulator();
    server->SetFaults(silent);

    c.ReadBtn->click();
    ASSERT_FALSE(c.StatusPanel->isHidden());
    c.UIComboBox->setCurrentIndex(1);
    emit c.UIComboBox->activated(1);
    EXPECT_EQ(c.CNTBTN->text(), "Trennen");
    EXPECT_EQ(c.CNTBTN->HelpContext(), 13);
    EXPECT_EQ(c.Msglabel->text(), "Bitte warten");

    // The read times out: the message comes in the new language, without an icon.
    MessageBoxCatcher box;
    ASSERT_TRUE(WaitUntil([&] { return box.hand.Seen(); }, 5000));
    EXPECT_EQ(box.text, "Keine Antwort");
    EXPECT_FALSE(box.hasIcon);
    ASSERT_TRUE(WaitUntil([&] { return c.StatusPanel->isHidden(); }, 2000));

    c.CNTBTN->click();
    EXPECT_EQ(c.CNTBTN->text(), "Verbinden");
}

}  // namespace
}  // namespace trevok::ui::testing
