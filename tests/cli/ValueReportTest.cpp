/*
 * Pins the exact text and JSON made from field values, comparisons, write accounts, box identity,
 * error messages and progress positions. Most value tests start from Sample(), whose numbers
 * follow the field positions, so a shifted row or swapped field shows up in the expected strings.
 * Comparisons run in two stages: CompareFieldValues yields the list of differing fields, and
 * DifferencesText and DifferencesJson lay that list out. Many expectations are whole strings, so a
 * change to spacing, key order or escaping has to be made here as well.
 */
#include <gtest/gtest.h>

#include "cli/ConsoleView.h"
#include "cli/OperationFailure.h"
#include "cli/ValueReport.h"

namespace trevok::cli {
namespace {

// Each entry is its position times ten, so position 15 holds 150 and position 20 holds 200.
// Positions 2 and 21 break the pattern to give the table a four-digit and a negative number.
TFieldValues Sample() {
    TFieldValues v{};
    for (int i = 0; i < kFieldCount; ++i) v[static_cast<std::size_t>(i)] = i * 10;
    v[2] = 1920;
    v[21] = -5;
    return v;
}

TEST(ValueReport, TableHasOneAlignedLinePerFieldInCanonicalOrder) {
    const std::string t = ValuesTable(Sample());
    std::vector<std::string> lines;
    // Text after the last line break is not collected, so the count of 23 (a header and 22 fields)
    // also requires the last row to end in a line break.
    for (std::size_t at = 0, nl; (nl = t.find('\n', at)) != std::string::npos; at = nl + 1)
        lines.push_back(t.substr(at, nl - at));
    ASSERT_EQ(lines.size(), 23u);
    // Column just past the header word. Values are right-aligned to it: the last digit stands at
    // valueEnd - 1 and a space follows.
    const std::size_t valueEnd = lines[0].find("Value") + 5;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        EXPECT_NE(lines[i][valueEnd - 1], ' ') << lines[i];
        EXPECT_EQ(lines[i][valueEnd], ' ') << lines[i];
    }
    EXPECT_EQ(lines[1], "TLX1        0  TV1 top-left X");
    EXPECT_EQ(lines[3], "TRX1     1920  TV1 top-right X");
    EXPECT_EQ(lines[16], "TRY4      150  TV4 top-right Y");
    EXPECT_EQ(lines[17], "WRH       160  warp ratio H");
    EXPECT_EQ(lines[22], "LT         -5  loop time");
}

TEST(ValueReport, JsonCarriesEveryFieldByName) {
    const std::string j = ValuesJson(Sample(), 3, "a \"b\".qlx");
    // Searching backwards from position 0 can match only there, which makes this a test for the
    // start of the string.
    EXPECT_EQ(j.rfind("{\"index\": 3, \"file\": \"a \\\"b\\\".qlx\", \"values\": {\"TLX1\": 0, "
                      "\"TLY1\": 10, \"TRX1\": 1920",
                      0),
              0u)
        << j;
    EXPECT_NE(j.find("\"LR\": 200, \"LT\": -5}}"), std::string::npos) << j;
    // Index 0 and an empty file name leave out both leading keys.
    EXPECT_EQ(ValuesJson(Sample(), 0, "").rfind("{\"values\": {", 0), 0u);
}

TEST(ValueReport, AnErrorIsOneLineOfJsonWhateverTheNamesHold) {
    EXPECT_EQ(ErrorJson("Cannot open file a\nb\xff.qlx", 4),
              "{\"error\": \"Cannot open file a\\nb\xef\xbf\xbd.qlx\", \"exitStatus\": 4}\n");
    TWriteAccount account;
    account.written = {1, 2};
    account.readBack = {1};
    account.untouched = {3};
    // notReadBack is derived: written {1, 2} less readBack {1} leaves [2].
    const TJsonValue done = AccountObject(account, {"/tmp/INDEX01 \"x\".QLX"});
    EXPECT_EQ(ErrorJson("lost", 3, &done),
              "{\"error\": \"lost\", \"exitStatus\": 3, \"done\": {\"indicesWritten\": [1, 2], "
              "\"filesKept\": [\"/tmp/INDEX01 \\\"x\\\".QLX\"], \"notReadBack\": [2], "
              "\"notTouched\": [3]}}\n");
}

TEST(ValueReport, DifferencesListEveryDifferingField) {
    TFieldValues a = Sample(), b = Sample();
    EXPECT_TRUE(CompareFieldValues(a, b).empty());
    EXPECT_EQ(DifferencesText({}, 4), "Box index 4 holds the file's 22 values.\n");
    b[0] = 7;
    b[20] = 3;
    b[4] = 99;  // TLX2
    EXPECT_EQ(CompareFieldValues(a, b, true).size(), 2u);
    const auto d3 = CompareFieldValues(a, b);
    // Results come in field order, not in the order of the assignments: position 4 was changed
    // last but is listed second.
    ASSERT_EQ(d3.size(), 3u);
    EXPECT_EQ(d3[1].field, Field::TLX2);
    b[4] = a[4];
    const auto d = CompareFieldValues(a, b);
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].field, Field::TLX1);
    EXPECT_EQ(d[1].field, Field::LR);
    const std::string t = DifferencesText(d, 4);
    EXPECT_NE(t.find("2 fields differ in index 4"), std::string::npos) << t;
    EXPECT_NE(t.find("TLX1        0       7  TV1 top-left X"), std::string::npos) << t;
    EXPECT_NE(t.find("LR        200       3  loop range"), std::string::npos) << t;
    EXPECT_NE(
        DifferencesJson(d, 4, "f").find(
            "\"equal\": false, \"differences\": [{\"field\": \"TLX1\", \"file\": 0, \"box\": 7}, "
            "{\"field\": \"LR\", \"file\": 200, \"box\": 3}]"),
        std::string::npos);
}

TEST(ValueReport, IdentityNamesResolutionAndModel) {
    EXPECT_EQ(IdentityText({1, {1280, 720}, 105, true}),
              "Output resolution 1: 1280 x 720\nModel 105 (single output: TV1 only)\n");
    EXPECT_EQ(IdentityJson({99, {1920, 1080}, 100, false}),
              "{\"outputMode\": 99, \"width\": 1920, \"height\": 1080, \"model\": 100, "
              "\"singleOutput\": false}\n");
}

TEST(ValueReport, TerminalTextEscapesWhatCouldActOnTheTerminal) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"/dev/ttyUSB0", "/dev/ttyUSB0"},
        {"a\nb\tc", "a\nb\tc"},                              // line breaks and tabs stay
        {"x\x1b[2J\x07\r\x7f", "x\\x1B[2J\\x07\\x0D\\x7F"},  // C0 and DEL
        {"Gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x98\x80",
         "Gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x98\x80"},
        {"c1 \xc2\x9b", "c1 \\xC2\\x9B"},                         // a C1 control, also as UTF-8
        {"\xff\xfe", "\\xFF\\xFE"},                               // stray bytes
        {"\xc3", "\\xC3"},                                        // cut short at the end
        {"\xc0\xaf \xed\xa0\x80", "\\xC0\\xAF \\xED\\xA0\\x80"},  // overlong, a surrogate
    };
    // Escaping has to look at decoded characters as well as bytes: C2 9B is well-formed UTF-8, yet
    // it encodes a control and must not pass.
    for (const auto& c : cases) EXPECT_EQ(TerminalText(c.in), c.out) << c.in;
    // A message stays one line, whatever the names in it hold.
    EXPECT_EQ(TerminalLine("Cannot open file a\nb\tc\x1b.qlx"),
              "Cannot open file a\\x0Ab\tc\\x1B.qlx");
}

TEST(ConsoleProgress, BarStaysInsideItsRange) {
    EXPECT_EQ(RenderProgress(0, 19, 0, 10), "[..........] 0%");
    // 114 lies 14 steps into a range of 28, hence 50% and five of ten cells.
    EXPECT_EQ(RenderProgress(100, 128, 114, 10), "[#####.....] 50%");
    // The read's last steps run past the maximum of 19.
    EXPECT_EQ(RenderProgress(0, 19, 21, 10), "[##########] 100%");
    // An empty range has no fraction to compute and shows 0%.
    EXPECT_EQ(RenderProgress(5, 5, 5, 4), "[....] 0%");
}

}  // namespace
}  // namespace trevok::cli
