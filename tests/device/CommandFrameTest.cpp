/*
 * Checks command frames byte for byte and the numbers parsed from replies. A frame is ten
 * characters plus CR LF, and the build calls patch positions in a stored template and leave the
 * rest as it was. What a call returns can therefore depend on earlier calls: a selected index or
 * profile holds for later frames, and digits of an old write can show up in a read. Tests needing
 * a known start create new TFrameTemplates, while the one on stale content reuses a set on
 * purpose.
 */
#include "device/CommandFrame.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace trevok;

namespace {
// Keeps the closing CR LF, which the FrameText comparisons further down do not show.
std::string Wire(const TCommandFrame& f) { return std::string(f.begin(), f.end()); }
}  // namespace

TEST(CommandFrame, TemplatesStartWithTheirInitialBytes) {
    TFrameTemplates t;
    EXPECT_EQ(Wire(t.HoldOnFrame), "S00MMB+001\r\n");
    EXPECT_EQ(Wire(t.HoldOffFrame), "S00MMB+000\r\n");
    EXPECT_EQ(Wire(t.CornerFrame), "S00XAA0000\r\n");
    // The warp template starts in read form, with R at position 6, while the corner template above
    // starts as a write of 0.
    EXPECT_EQ(Wire(t.WarpFrame), "S00HRAR000\r\n");
    EXPECT_EQ(Wire(t.ProfileFrame), "S00PFL+000\r\n");
    EXPECT_EQ(Wire(t.LoopFrame), "S00MLR+000\r\n");
    EXPECT_EQ(Wire(t.ModelQueryFrame), "S00MDNR001\r\n");
    EXPECT_EQ(Wire(t.OutputModeQueryFrame), "S00OPMR000\r\n");
}

// Every command of the set, built on a fresh set of templates.
TEST(CommandFrame, CommandSetByteForByte) {
    // The builder gets the templates by reference so that it can make a selection first and build
    // the frame from the same set.
    struct Case {
        const char* what;
        std::function<TCommandFrame(TFrameTemplates&)> build;
        const char* wire;
    };
    const Case cases[] = {
        {"corner write TV3 TL X 640, index 2",
         [](TFrameTemplates& t) {
             // Indices are letters counted from A, so index 2 is B. In a corner frame the letter
             // goes to position 4, before the output letter.
             t.SelectIndex('B');
             return t.CornerWrite('X', 'C', 640);
         },
         "S00XBC0640"},
        {"corner write TV4 TR Y 5", [](TFrameTemplates& t) { return t.CornerWrite('V', 'D', 5); },
         "S00VAD0005"},
        {"corner write 1920", [](TFrameTemplates& t) { return t.CornerWrite('U', 'A', 1920); },
         "S00UAA1920"},
        {"corner read",
         [](TFrameTemplates& t) {
             // Needed before corner reads: CornerRead leaves positions 6 to 9 alone, so on new
             // templates the frame would end in 0000 and look like a write of 0.
             t.StartCornerReads();
             return t.CornerRead('Y', 'B');
         },
         "S00YABR000"},
        {"warp ratio V 100, index 2",
         [](TFrameTemplates& t) {
             // Warp frames carry the index letter at position 5, one place later than corner
             // frames.
             t.SelectIndex('B');
             return t.WarpWrite('V', 'R', 100);
         },
         "S00VRB+100"},
        {"warp position H 0", [](TFrameTemplates& t) { return t.WarpWrite('H', 'P', 0); },
         "S00HPA+000"},
        {"warp ratio minimum", [](TFrameTemplates& t) { return t.WarpWrite('H', 'R', 25); },
         "S00HRA+025"},
        {"warp read first", [](TFrameTemplates& t) { return t.WarpRead('H', 'R', true); },
         "S00HRAR000"},
        {"loop range read", [](TFrameTemplates& t) { return t.LoopRead('R'); }, "S00MLRR000"},
        {"loop time read", [](TFrameTemplates& t) { return t.LoopRead('T'); }, "S00MLTR000"},
        {"loop range write 5", [](TFrameTemplates& t) { return t.LoopWrite('R', 5); },
         "S00MLR+005"},
        {"loop time write 600", [](TFrameTemplates& t) { return t.LoopWrite('T', 600); },
         "S00MLT+600"},
        {"loop time write 120", [](TFrameTemplates& t) { return t.LoopWrite('T', 120); },
         "S00MLT+120"},
        {"profile load, profile 3",
         [](TFrameTemplates& t) {
             // Profiles are digit characters counted from 0, so profile 3 is '2'.
             t.SelectProfile('2');
             return t.Profile('L');
         },
         "S00PFL+002"},
        {"profile save, profile 4",
         [](TFrameTemplates& t) {
             t.SelectProfile('3');
             return t.Profile('X');
         },
         "S00PFX+003"},
        {"index J, tag 9",
         [](TFrameTemplates& t) {
             t.SelectIndex('J');
             return t.CornerWrite('X', 'A', 1);
         },
         "S00XJA0001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TFrameTemplates t;
        // The table leaves out the line end, so it is added here for the comparison.
        EXPECT_EQ(Wire(c.build(t)), std::string(c.wire) + "\r\n");
    }
}

TEST(CommandFrame, SelectionsPatchBothIndexPositionsAndNothingElse) {
    TFrameTemplates t;
    t.SelectIndex('I');
    EXPECT_EQ(FrameText(t.CornerFrame), "S00XIA0000");
    EXPECT_EQ(FrameText(t.WarpFrame), "S00HRIR000");
    EXPECT_EQ(FrameText(t.LoopFrame), "S00MLR+000");  // loop frames carry no index
    t.SelectProfile('4');
    EXPECT_EQ(FrameText(t.ProfileFrame), "S00PFL+004");
}

TEST(CommandFrame, StaleContentReachesTheWireAsLaidOut) {
    TFrameTemplates t;
    // Corner reads keep R000 in 6..9 after the read start patches them once.
    t.CornerWrite('X', 'A', 1234);
    t.StartCornerReads();
    EXPECT_EQ(FrameText(t.CornerRead('X', 'A')), "S00XAAR000");
    EXPECT_EQ(FrameText(t.CornerRead('V', 'D')), "S00VADR000");

    // A warp read carries the digits of the last warp value written.
    t.WarpWrite('H', 'R', 150);
    // Passing true puts R over the plus sign at position 6 and leaves 150 in positions 7 to 9.
    EXPECT_EQ(FrameText(t.WarpRead('H', 'R', true)), "S00HRAR150");
    // Later reads of the same sequence keep the 'R' and the stale digits.
    EXPECT_EQ(FrameText(t.WarpRead('V', 'P', false)), "S00VPAR150");
    // A loop read rewrites all of 3..9, whatever the writes left.
    t.LoopWrite('T', 599);
    EXPECT_EQ(FrameText(t.LoopRead('R')), "S00MLRR000");
}

TEST(CommandFrame, ParseReplyValueTakesFourOrThreeDigitsUnchecked) {
    // ParseReplyValue receives a pointer and no length, so the string must reach at least position
    // 9.
    auto parse = [](const std::string& twelve, int step) {
        return ParseReplyValue(reinterpret_cast<const std::uint8_t*>(twelve.data()), step);
    };
    struct Case {
        const char* reply;
        int step;
        std::int32_t value;
    };
    // The step picks the width: at 15 the reply 1920 gives 1920, at 16 the thousands digit is
    // skipped and 920 remains. Step 100 again takes four digits. Three digits matter for replies
    // such as OPMR006, where position 6 holds a letter.
    const Case cases[] = {
        {"S00XAA0640\r\n", 0, 640},          {"S00XAA0640\r\n", 100, 640},
        {"S00XAA1920\r\n", 15, 1920},        {"S00XAA1920\r\n", 16, 920},
        {"S00XAA1920\r\n", 300, 920},        {"S00OPMR006\r\n", 300, 6},
        {"S00MDNR105\r\n", 301, 105},        {"S00XAAR000\r\n", 3, (82 - 48) * 1000},
        {"            ", 5, -16 * 1111},     {"            ", 200, -16 * 111},
        {"S00XAA 640\r\n", 1, -16000 + 640},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.reply) + " at step " + std::to_string(c.step));
        // Characters are not checked, each simply counts as its code less 48: a blank is 32 - 48 =
        // -16, so four blanks give -16 * 1111.
        EXPECT_EQ(parse(c.reply, c.step), c.value);
    }
    // Bytes above 127 count as unsigned.
    std::string high(12, '0');
    // Read as a signed char this byte would be -1 and give -49 instead of 207.
    high[9] = static_cast<char>(0xFF);
    EXPECT_EQ(parse(high, 200), 255 - 48);
}
