// The targets file: read back what was written, and a clear reason for what is wrong.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "align/TargetsFile.h"

using namespace trevok::align;
using ::testing::HasSubstr;
using trevok::TErrorKind;
using trevok::TResult;

namespace {

// Takes one parsed value through text, disk and text again. Comparing the two TargetsJson outputs
// covers every written member at once, and the literal further down pins the exact bytes, which a
// comparison of two outputs alone would not.
TEST(TargetsFile, TheIssuesExampleReadsAndRoundTripsThroughDisk) {
    const TResult<TAlignTargets> parsed =
        ParseTargets(R"({"camera": "file:/tmp/wall.png", "width": 1280,
        "height": 720, "outputs": {"1": {"top-left": [412.5, 133.0], "top-right": [811.25, 140.5]},
        "3": {"top-right": [1000, 200]}}})");
    ASSERT_TRUE(parsed) << parsed.Error().text;
    const TAlignTargets& t = *parsed;
    EXPECT_EQ(t.camera, "file:/tmp/wall.png");
    EXPECT_EQ(t.width, 1280);
    // The list runs by output and then by corner, so index 0 is output 1 top-left, 1 is output 1
    // top-right and 2 is output 3 top-right. The indices below depend on that order.
    const auto corners = t.Corners();
    ASSERT_EQ(corners.size(), 3u);
    EXPECT_EQ(corners[1].output, 1);
    EXPECT_EQ(corners[1].corner, Corner::TopRight);
    EXPECT_DOUBLE_EQ(corners[1].target.x, 811.25);
    EXPECT_EQ(corners[2].output, 3);
    // Naming outputs narrows the list: of the three corners only output 3's single one is left.
    EXPECT_EQ(t.Corners({3}).size(), 1u);

    // The process id keeps test processes running side by side from writing over each other's
    // file.
    const auto path = std::filesystem::temp_directory_path() /
                      ("trevok-targets-" + std::to_string(::getpid()) + ".json");
    ASSERT_TRUE(WriteTargetsFile(path, t));
    const TResult<TAlignTargets> back = ReadTargetsFile(path);
    // Removed before the result is checked, because a failing ASSERT leaves the test at once and
    // the file would stay behind.
    std::filesystem::remove(path);
    ASSERT_TRUE(back) << back.Error().text;
    EXPECT_EQ(TargetsJson(*back), TargetsJson(t));
    EXPECT_EQ(back->Corners()[0].target.y, 133.0);
    // The bytes files of earlier versions hold: one line, numbers as short as they read back.
    EXPECT_EQ(TargetsJson(t),
              "{\"camera\": \"file:/tmp/wall.png\", \"width\": 1280, \"height\": 720, \"outputs\": "
              "{\"1\": {\"top-left\": [412.5, 133], \"top-right\": [811.25, 140.5]}, \"3\": "
              "{\"top-right\": [1000, 200]}}}\n");

    // The test never creates this folder, so the write has to fail when it creates the file.
    const auto nowhere =
        std::filesystem::temp_directory_path() / "trevok-no-such-folder" / "t.json";
    const trevok::TStatus refused = WriteTargetsFile(nowhere, t);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.Error().kind, TErrorKind::Create);
    // rfind with position 0 matches only at the start, so this is a prefix check. The system's
    // reason after the colon is left open.
    EXPECT_EQ(refused.Error().text.rfind("Cannot create file " + nowhere.string() + ": ", 0), 0u)
        << refused.Error().text;
}

// Each case pairs a faulty text with the place and part of the reason its message must give. The
// place is where the offending value starts, not its key; a missing member is reported at the
// start of the object that lacks it.
TEST(TargetsFile, WhatIsWrongIsSaidWithLineAndColumnOnOneLine) {
    // A NUL inside the name: the literal's own length, not strlen's.
    constexpr char kNulInName[] = "\"camera\": \"a\0b\", \"outputs\": {}}";
    // A valid beginning of 31 characters, so whatever a case appends starts at column 32. With
    // "outputs": {"5": {}} the key "5" stands at column 44 and its value at 49, hence "1:49".
    // Changing this text shifts the column of every case that uses it.
    const std::string head = R"({"width": 1280, "height": 720, )";
    struct Case {
        std::string text;
        std::string at;  // line:column
        std::string why;
    };
    // clang-format off
    const Case cases[] = {
        {"", "1:1", "ends where a value belongs"},
        {"[1, 2]", "1:1", "a targets file is one object"},
        {R"({"width": 0, "height": 720, "outputs": {}})", "1:11", "\"width\" must be a whole number"},
        {R"({"width": 1280, "height": 720})", "1:1", "\"outputs\" must be an object"},
        {head + R"("outputs": {"5": {}}})", "1:49", "output \"5\" is not 1 to 4"},
        {head + R"("outputs": {"1": {"middle": [1, 2]}}})", "1:60", "\"middle\" is not"},
        {head + "\"outputs\": {\"1\": {\n  \"top-left\": [1300, 2]}}}", "2:15", "inside the camera's 1280 x 720"},
        {head + R"("outputs": {"1": {"top-left": [1]}}})", "1:62", "needs [x, y]"},
        {head + R"("outputs": {}} x)", "1:47", "text after the end"},
        // What the site file's reader refuses, this one refuses as well.
        {head + R"("camera": "\uZZZZ", "outputs": {}})", "1:45", "four hex digits"},
        {head + R"("camera": "\q", "outputs": {}})", "1:44", "unknown escape"},
        {head + "\"camera\": \"a\tb\", \"outputs\": {}}", "1:44", "control character"},
        {head + std::string(kNulInName, sizeof kNulInName - 1), "1:44", "control character"},
        {head + "\"camera\": \"a\xC3(\", \"outputs\": {}}", "1:44", "not UTF-8"},
        {head + R"("camera": "a\u0000b", "outputs": {}})", "1:42", "\"camera\" holds a control character"},
        {head + R"("outputs": {"1": {"top-left": [007, 1]}}})", "1:64", "',' or ']'"},
        {head + R"("outputs": {"1": {"top-left": [.5, 1]}}})", "1:63", "expected a value"},
        {head + R"("outputs": {"1": {"top-left": [1e999, 1]}}})", "1:63", "1e999 is out of range"},
        {head + R"("outputs": {}, "width": 1})", "1:47", "\"width\" is given twice"},
        {head + "\"outputs\": {\"1\": {\"top-\\nleft\": [1, 1]}}}", "1:64", R"("top-\nleft" is not)"},
        {head + "\"outputs\": {\"1\\n2\": {}}}", "1:52", R"(output "1\n2" is not 1 to 4)"},
    };
    // clang-format on
    for (const Case& c : cases) {
        // The second argument is the name put in front of the place, so a message begins like
        // "t.json:1:49: ". No file is read here.
        const TResult<TAlignTargets> r = ParseTargets(c.text, "t.json");
        // An ASSERT ends the whole test, so a text that is wrongly accepted keeps the later cases
        // from running; the EXPECTs below let the loop go on.
        ASSERT_FALSE(r) << c.text;
        EXPECT_EQ(r.Error().kind, TErrorKind::Refused) << c.text;
        const std::string& what = r.Error().text;
        EXPECT_EQ(what.rfind("t.json:" + c.at + ": ", 0), 0u) << c.text << "\n" << what;
        EXPECT_THAT(what, HasSubstr(c.why)) << c.text;
        // The length 3 puts the NUL into the set; without it the string would end after the tab.
        // Messages quote names from the input, so a line break in a name must come out as a
        // backslash and an n.
        EXPECT_EQ(what.find_first_of(std::string("\n\t\0", 3)), std::string::npos) << what;
    }
}

// Tries the size limit from both sides, then the reasons for a path that can't be read as a
// targets file. Every expected text is a prefix, with the path in it, so the messages must name
// the file.
TEST(TargetsFile, ReadingSaysWhatIsNoTargetsFileAndRefusesOneTooLarge) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("trevok-targets-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string good =
        R"({"width": 1280, "height": 720, "outputs": {"1": {"top-left": [1, 2]}}})";
    // A valid file with more after 1 MiB is no valid file; nothing is cut off silently.
    std::ofstream(dir / "large.json") << good << std::string(1 << 20, ' ');
    // Padded with spaces to exactly 1,048,576 bytes: the limit itself is still allowed, and blanks
    // after the object are no error. The unnamed stream closes at the end of the statement, so the
    // bytes are on disk before the read.
    std::ofstream(dir / "exact.json") << good << std::string((1 << 20) - good.size(), ' ');
    const TResult<TAlignTargets> exact = ReadTargetsFile(dir / "exact.json");
    ASSERT_TRUE(exact) << exact.Error().text;
    EXPECT_EQ(exact->Corners().size(), 1u);
    std::ofstream(dir / "bad.json") << "{\n  \"width\": 1280,\n  \"height\": x}";
    const struct {
        std::filesystem::path path;
        TErrorKind kind;
        // Only the beginning of the message, so the system's wording may go on after "No such
        // file".
        std::string says;
    } refused[] = {
        {dir / "large.json", TErrorKind::Refused,
         (dir / "large.json").string() + " is larger than a targets file can be (1 MiB)"},
        {"/dev/zero", TErrorKind::Open, "Cannot open file /dev/zero: it is no regular file"},
        {dir / "missing.json", TErrorKind::Open,
         "Cannot open file " + (dir / "missing.json").string() + ": No such file"},
        {dir / "bad.json", TErrorKind::Refused, (dir / "bad.json").string() + ":3:13: "},
    };
    // /dev/zero never comes to an end, so it must be turned away for what it is, with the kind
    // Open, rather than for its size as large.json is.
    for (const auto& r : refused) {
        const TResult<TAlignTargets> read = ReadTargetsFile(r.path);
        ASSERT_FALSE(read) << r.path;
        EXPECT_EQ(read.Error().kind, r.kind) << read.Error().text;
        EXPECT_EQ(read.Error().text.rfind(r.says, 0), 0u) << read.Error().text;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
