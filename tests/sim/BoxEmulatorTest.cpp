#include "sim/BoxEmulator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace trevok::sim {
namespace {

std::string Ask(BoxEmulator& box, const std::string& ten) {
    const auto reply = box.Answer(ten + "\r\n");
    return FrameText(reply) + (reply[10] == '\r' && reply[11] == '\n' ? "" : "<no CR LF>");
}

// Each row runs on a fresh box (output mode 6, model 105) after the setup frames.
struct TDialogue {
    std::vector<std::string> setup;
    std::string frame;
    std::string reply;
};

TEST(BoxEmulator, AnswersEveryCommandOfTheSet) {
    const std::vector<TDialogue> table = {
        {{}, "S00OPMR000", "S00OPMR006"},
        {{}, "S00MDNR001", "S00MDNR105"},
        // Corner reads carry four digits at 6..9; start values: top-right X 1920, others 0.
        {{}, "S00XAAR000", "S00XAA0000"},
        {{}, "S00UJDR000", "S00UJD1920"},
        {{"S00XBC0640"}, "S00XBCR000", "S00XBC0640"},
        {{"S00XBC0640"}, "S00XACR000", "S00XAC0000"},  // other index untouched
        {{"S00XBC0640"}, "S00XBDR000", "S00XBD0000"},  // other output untouched
        {{"S00VAB1080"}, "S00VABR000", "S00VAB1080"},  // V: a corner letter, not the warp axis
        // Warp reads: three digits at 7..9, whatever stale digits the read carried.
        {{}, "S00HRAR150", "S00HRAR100"},
        {{}, "S00VPAR000", "S00VPAR050"},
        {{"S00VRB+150"}, "S00VRBR000", "S00VRBR150"},
        {{"S00VRB+150"}, "S00HRBR000", "S00HRBR100"},
        {{"S00MLR+005", "S00MLT+600"}, "S00MLRR000", "S00MLRR005"},
        {{"S00MLR+005", "S00MLT+600"}, "S00MLTR000", "S00MLTR600"},
        // Writes, holds and profile commands are echoed.
        {{}, "S00XBC0640", "S00XBC0640"},
        {{}, "S00MMB+001", "S00MMB+001"},
        {{}, "S00PFL+002", "S00PFL+002"},
        // Profiles: a save keeps the current state, a load brings it back.
        {{"S00XAA0100", "S00PFX+003", "S00XAA0200"}, "S00XAAR000", "S00XAA0200"},
        {{"S00XAA0100", "S00PFX+003", "S00XAA0200", "S00PFL+003"}, "S00XAAR000", "S00XAA0100"},
        {{"S00MLT+300", "S00PFX+001", "S00MLT+000", "S00PFL+001"}, "S00MLTR000", "S00MLTR300"},
        {{"S00XAA0100", "S00PFL+004"}, "S00XAAR000", "S00XAA0000"},  // never saved: start state
    };
    for (const auto& row : table) {
        BoxEmulator box(6, 105);
        std::string trace;
        for (const auto& s : row.setup) trace += Ask(box, s) + " ";
        EXPECT_EQ(Ask(box, row.frame), row.reply) << "after " << trace;
        EXPECT_TRUE(box.Rejected().empty()) << row.frame << ": " << box.Rejected().front().Reason;
    }
}

TEST(BoxEmulator, KeepsHoldState) {
    BoxEmulator box;
    EXPECT_FALSE(box.Hold());
    Ask(box, "S00MMB+001");
    EXPECT_TRUE(box.Hold());
    Ask(box, "S00MMB+000");
    EXPECT_FALSE(box.Hold());
}

TEST(BoxEmulator, RecordsMalformedFramesAndStillAnswersChangingNothing) {
    const std::vector<std::pair<std::string, std::string>> table = {
        {"S00XAA0640\r", "length"},
        {"S00XAA0640\r\n\r\n", "length"},
        {"", "length"},
        {"T00XAA0640\r\n", "S00"},
        {"S00XAA0640\n\r", "CR LF"},
        {"S00XAA0640  ", "CR LF"},
        {"S00QQQ0000\r\n", "unknown command"},
        {"S00XAA06 0\r\n", "non-digit"},
        {"S00XAE0640\r\n", "output"},
        {"S00HRK+100\r\n", "index"},
        {"S00HRA+1x0\r\n", "non-digit"},
        {"S00MLR*005\r\n", "direction"},
        {"S00PFL+005\r\n", "profile"},
        {"S00MDNR0a1\r\n", "non-digit"},
    };
    for (const auto& [bytes, reason] : table) {
        BoxEmulator box;
        const TBoxMemory before = box.Memory();
        const auto reply = box.Answer(bytes);
        ASSERT_EQ(box.Rejected().size(), 1u) << bytes;
        EXPECT_EQ(box.Rejected()[0].Bytes, bytes);
        EXPECT_NE(box.Rejected()[0].Reason.find(reason), std::string::npos)
            << bytes << " -> " << box.Rejected()[0].Reason;
        EXPECT_EQ(box.Memory().Indices, before.Indices) << bytes;
        EXPECT_EQ(box.Memory().LoopRange, before.LoopRange) << bytes;
        // Still a frame: S00 ... CR LF.
        EXPECT_EQ(FrameText(reply).substr(0, 3), "S00") << bytes;
        EXPECT_EQ(reply[10], '\r');
        EXPECT_EQ(reply[11], '\n');
    }
}

TEST(BoxEmulator, OutOfTableNumbersAreAnsweredAsConfigured) {
    BoxEmulator box(11, 999);
    EXPECT_EQ(Ask(box, "S00OPMR000"), "S00OPMR011");
    EXPECT_EQ(Ask(box, "S00MDNR001"), "S00MDNR999");
    box.SetOutputMode(1);
    EXPECT_EQ(Ask(box, "S00OPMR000"), "S00OPMR001");
}

}  // namespace
}  // namespace trevok::sim
