/*
 * Pins down the wording that frames and raw bytes are turned into for a person to read. Tables
 * pair ten characters, which MakeFrame turns into a frame, with the exact text expected: a command
 * is described by itself, a reply together with the command it answers. Each row streams its frame
 * into the failure message, so a broken row names itself.
 */
#include <gtest/gtest.h>

#include "device/FrameDescription.h"

namespace trevok::cli {
namespace {

TEST(FrameDescription, EveryCommandOfTheSet) {
    // Index letters run from A for 1 to J for 10 and output letters from A to D: in S00XCB0143, C
    // is index 3 and B is TV2. Profile numbers are one less on the wire, so +002 loads profile 3.
    const std::pair<const char*, const char*> cases[] = {
        {"S00MMB+001", "hold on"},
        {"S00MMB+000", "hold off"},
        {"S00XCB0143", "write TV2 top-left X = 143 in index 3"},
        {"S00YAA1080", "write TV1 top-left Y = 1080 in index 1"},
        {"S00UJD1920", "write TV4 top-right X = 1920 in index 10"},
        {"S00VIC0007", "write TV3 top-right Y = 7 in index 9"},
        {"S00XAAR000", "read TV1 top-left X in index 1"},
        {"S00VBDR000", "read TV4 top-right Y in index 2"},
        {"S00HRAR150", "read warp ratio H in index 1"},  // stale digits of a read mean nothing
        {"S00VRB+100", "write warp ratio V = 100 in index 2"},
        {"S00HPE+050", "write warp position H = 50 in index 5"},
        {"S00VPJR000", "read warp position V in index 10"},
        {"S00MLRR000", "read loop range"},
        {"S00MLTR000", "read loop time"},
        {"S00MLR+005", "write loop range = 5"},
        {"S00MLT+600", "write loop time = 600"},
        {"S00PFL+002", "load profile 3"},
        {"S00PFX+003", "save profile 4"},
        {"S00MDNR001", "query model number"},
        {"S00OPMR000", "query output resolution"},
        {"S00QQQ0000", "unknown command"},
        {"S00XKA0000", "unknown command"},  // no index K
        {"S00XAE0000", "unknown command"},  // no output E
        {"S00XAA12a4", "unknown command"},
        {"T00MMB+001", "unknown command"},
    };
    for (const auto& [ten, meaning] : cases)
        EXPECT_EQ(DescribeCommand(MakeFrame(ten)), meaning) << ten;

    TCommandFrame noCrLf = MakeFrame("S00MMB+001");
    // Position 10 is the first after the ten characters, so the text still spells hold on and just
    // the frame's ending is broken.
    noCrLf[10] = ' ';
    EXPECT_EQ(DescribeCommand(noCrLf), "unknown command");
}

TEST(FrameDescription, ReplyValueFollowsTheCommandItAnswers) {
    // S00XAA1920 here answers a read and S00XAA0640 a write; the reply alone could not tell the
    // two apart.
    const struct {
        const char* reply;
        const char* command;
        const char* meaning;
    } cases[] = {
        {"S00XAA1920", "S00XAAR000", "answer: TV1 top-left X in index 1 is 1920"},
        {"S00HRA+150", "S00HRAR000", "answer: warp ratio H in index 1 is 150"},
        {"S00MLR+005", "S00MLRR000", "answer: loop range is 5"},
        {"S00MDNR105", "S00MDNR001", "answer: model number 105"},
        {"S00OPMR001", "S00OPMR000", "answer: output resolution 1"},
        {"S00XAA0640", "S00XAA0640", "answer to write TV1 top-left X = 640 in index 1"},
        {"S00PFL+002", "S00PFL+002", "answer to load profile 3"},
        {"S00XAA19 0", "S00XAAR000", "answer: TV1 top-left X in index 1 is not a number"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DescribeReply(MakeFrame(c.reply), MakeFrame(c.command)), c.meaning) << c.reply;
}

TEST(FrameDescription, EscapesWhatIsNotPrintable) {
    // The length is passed because the zero byte would end a C string. The backslash itself comes
    // out as \x5C, so it cannot be mistaken for the start of an escape.
    const std::uint8_t bytes[] = {'S', '0', '\r', '\n', 0x00, 0xFF, '\\'};
    EXPECT_EQ(EscapeBytes(bytes, sizeof bytes), "S0\\r\\n\\x00\\xFF\\x5C");
}

}  // namespace
}  // namespace trevok::cli
