/*
 * Checks the JSON site file that describes several boxes, their ports, indices and places on a
 * wall. Most tests start from one sample site, turn it into text, edit that text with small
 * replacements and parse it again. They then check either that the text survives a round trip or
 * that the refusal names the right line and column. Others go through the file system, compare
 * ports that lead to the same device, work out wall positions, and pick boxes by host.
 */
#include "files/SiteFile.h"
#include "files/SiteWall.h"
#include "support/Must.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

using namespace trevok;
namespace fs = std::filesystem;

namespace {

// The numbers here are woven into the tests below, which replace pieces of the written text such
// as "TRX1": 12 or "WPV": 29. The model and the output resolution are left at their defaults,
// which those tests expect to be written as 100 and 2.
TSite TwoBoxSite() {
    TSite site;
    site.name = "Hall A";
    for (const char* name : {"left", "right"}) {
        TSiteBox box;
        box.name = name;
        box.port = std::string("/dev/serial/by-id/usb-FTDI_") + name + "-if00-port0";
        box.loopRange = 2;
        box.loopTime = 480;
        std::array<std::int32_t, kSiteIndexFieldCount> v{};
        // Numbers the fields in order from 10, so TLX1 is 10, TRY1 is 13 and WPV, the twentieth,
        // is 29.
        for (int i = 0; i < kSiteIndexFieldCount; ++i) v[static_cast<std::size_t>(i)] = 10 + i;
        box.indices[1] = v;
        // Index 3 differs from index 1 in TLX1 alone, which lets a test address it in the text by
        // the value 99.
        v[0] = 99;
        box.indices[3] = v;
        box.wall[1] = {0, 0, 1920, 1080};
        box.wall[2] = {1920, 0, 1920, 1080};
        site.boxes.push_back(box);
    }
    return site;
}

// "line:column" of the first occurrence of needle in text.
std::string Where(const std::string& text, const std::string& needle, std::size_t from = 0) {
    // The search may start further on, but lines and columns are still counted from the beginning
    // of the text, both from 1 and in bytes.
    const std::size_t at = text.find(needle, from);
    EXPECT_NE(at, std::string::npos) << needle;
    int line = 1, column = 1;
    for (std::size_t i = 0; i < at; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return std::to_string(line) + ":" + std::to_string(column);
}

// Changes the first occurrence only, which for members found in both boxes is the one in "left".
// The text comes in by value, so the caller's copy stays as it was.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
}

// Success gives the word "accepted" and not an empty string, so a test that expects a refusal
// shows clearly that none came.
std::string Refusal(const std::string& text) {
    const TResult<TSite> r = ParseSite(text, "hall.json");
    if (r) return "accepted";
    EXPECT_EQ(r.Error().kind, TErrorKind::Refused) << r.Error().text;
    return r.Error().text;
}

}  // namespace

TEST(SiteFile, WrittenTextReadsBackToTheSameSiteAndTheSameText) {
    const TSite site = TwoBoxSite();
    const std::string text = SiteText(site);
    const TSite back = Must(ParseSite(text));
    // Comparing the texts covers whatever the writer puts out, while the checks below look at
    // single members of the parsed site.
    EXPECT_EQ(SiteText(back), text);
    ASSERT_EQ(back.boxes.size(), 2u);
    EXPECT_EQ(back.name, "Hall A");
    const TSiteBox& b = back.boxes[1];
    EXPECT_EQ(b.name, "right");
    EXPECT_EQ(b.port, site.boxes[1].port);
    EXPECT_EQ(b.indices, site.boxes[1].indices);
    EXPECT_EQ(b.wall, site.boxes[1].wall);
    // The loop is the box's own: every index of it is written with the same LR and LT.
    const auto v3 = SiteIndexValues(b, 3);
    EXPECT_EQ(v3[0], 99);
    EXPECT_EQ(v3[ToIndex(Field::LR)], 2);
    EXPECT_EQ(v3[ToIndex(Field::LT)], 480);

    // Stable order and one value a line: what version control needs to show a change well.
    EXPECT_LT(text.find("\"format\""), text.find("\"site\""));
    EXPECT_LT(text.find("\"TLX1\""), text.find("\"WPV\""));
    // The first "LR" must also be the first that is followed by its value, a comma and a line end,
    // which shows that values stand one to a line.
    EXPECT_EQ(text.find("\"LR\": 2,\n"), text.find("\"LR\""));
    EXPECT_NE(text.find("\"1\": [\n"), std::string::npos);
    // A wall place must not be squeezed onto the line of its opening bracket.
    EXPECT_EQ(text.find("\"1\": [0"), std::string::npos);
}

TEST(SiteFile, UnknownMembersStayWhereTheyStoodWhenValuesChange) {
    std::string text = SiteText(TwoBoxSite());
    // Four unknown members go in, one at each level: the site, the box, an index and the loop. The
    // number 3.50 must later come out with its zero, so its spelling has to be kept and not just
    // its value.
    text = Replaced(text, "\"site\": \"Hall A\",",
                    "\"site\": \"Hall A\",\n\"venue\": {\"city\": \"Graz\"},");
    text = Replaced(text, "\"model\": 100,", "\"model\": 100,\n\"rack\": 3.50,");
    text = Replaced(text, "\"TLX1\": 99,", "\"TLX1\": 99,\n\"note\": \"fixed in May\",");
    text = Replaced(text, "\"LT\": 480", "\"LT\": 480,\n\"x-unit\": null");
    TSite site = Must(ParseSite(text));

    // Overwrites all values of index 3 with those of the other box, and then TLY1 with 7. The note
    // must still stand between TLX1, now 10, and TLY1.
    SetSiteIndexValues(site.boxes[0], 3, SiteIndexValues(site.boxes[1], 1));
    site.boxes[0].indices[3][1] = 7;
    const std::string out = SiteText(site);
    // Each kept member with what came before it in the file.
    EXPECT_NE(out.find("\"site\": \"Hall A\",\n  \"venue\": {\n    \"city\": \"Graz\"\n  },"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("\"model\": 100,\n      \"rack\": 3.50,"), std::string::npos);
    EXPECT_NE(
        out.find("\"TLX1\": 10,\n          \"note\": \"fixed in May\",\n          \"TLY1\": 7"),
        std::string::npos)
        << out;
    EXPECT_NE(out.find("\"LT\": 480,\n        \"x-unit\": null"), std::string::npos);
    // The written form is stable: reading and writing it once more changes nothing, unknown
    // members included.
    EXPECT_EQ(SiteText(Must(ParseSite(out))), out);
}

TEST(SiteFile, PulledIndicesAppearInIndexOrder) {
    TSite site = Must(ParseSite(SiteText(TwoBoxSite())));
    // Index 10 is added before index 2 on purpose. The order in the text must come from the
    // numbers, not from the time of adding, and sorting as strings would put "10" ahead of "2".
    SetSiteIndexValues(site.boxes[0], 10, SiteIndexValues(site.boxes[0], 1));
    SetSiteIndexValues(site.boxes[0], 2, SiteIndexValues(site.boxes[0], 1));
    const std::string out = SiteText(site);
    const std::size_t box = out.find("\"left\"");
    EXPECT_LT(out.find("\"1\": {", box), out.find("\"2\": {", box));
    EXPECT_LT(out.find("\"3\": {", box), out.find("\"10\": {", box));
}

TEST(SiteFile, EveryRefusalNamesLineAndColumn) {
    const std::string good = SiteText(TwoBoxSite());
    ASSERT_EQ(Refusal(good), "accepted");
    const std::string firstRight = "\"right\"";
    struct Case {
        const char* what;
        std::string text;
        std::string at;  // the text that the refusal must point at
        const char* says;
    };
    // The missing comma is noticed only at the next member, so the refusal points there and not at
    // the end of the line before.
    const std::string missingComma = Replaced(good, "\"model\": 100,", "\"model\": 100");
    const std::string outOfRange = Replaced(good, "\"TRX1\": 12", "\"TRX1\": 1921");
    // Resolution 1 is 1280 x 720, so 721 is too large here although an output 1080 high would take
    // it. The limit follows the box's own resolution.
    const std::string shortOutput =
        Replaced(Replaced(good, "\"outputResolution\": 2", "\"outputResolution\": 1"),
                 "\"TRY1\": 13", "\"TRY1\": 721");
    const std::string twiceName = Replaced(good, "\"right\"", "\"left\"");
    const std::string twicePort = Replaced(good, "usb-FTDI_right", "usb-FTDI_left");
    // One port is written as the bare name null and the other as /dev/null. The texts differ, so
    // they count as one device only after the name has been completed.
    const std::string nullDevice =
        Replaced(Replaced(good, "/dev/serial/by-id/usb-FTDI_left-if00-port0", "null"),
                 "/dev/serial/by-id/usb-FTDI_right-if00-port0", "/dev/null");
    // The document, format, site and the list are four values; the refused one is in the list.
    const std::string head = "{\"format\": 1, \"site\": \"x\", \"boxes\": [";
    std::string manyValues = head;
    // The four outer values leave room for 99996 zeros. Each takes two columns with its comma, so
    // the first one too many stands at column head.size() + 1 + 2 * 99996.
    for (std::size_t i = 0; i < kMaxJsonValues; ++i) manyValues += "0,";
    manyValues += "0]}";
    // Some places are looked up in the good text instead of the changed one. That works because a
    // replacement leaves everything in front of it alone, so the spot where it starts keeps its
    // line and column.
    const Case cases[] = {
        {"syntax", missingComma, Where(missingComma, "\"outputResolution\""),
         "expected ',' or '}'"},
        {"garbage after", good + "}",
         std::to_string(std::count(good.begin(), good.end(), '\n') + 1) + ":1", "after the end"},
        {"empty file", "", "1:1", "ends where a value belongs"},
        {"corner beyond the output", outOfRange, Where(outOfRange, "1921"), "outside 0 to 1920"},
        {"corner beyond a 1280 x 720 output", shortOutput, Where(shortOutput, "721"),
         "outside 0 to 720"},
        {"loop range", Replaced(good, "\"LR\": 2", "\"LR\": 6"),
         Where(Replaced(good, "\"LR\": 2", "\"LR\": 6"), "6,"), "outside 0 to 5"},
        {"fraction", Replaced(good, "\"WRH\": 26", "\"WRH\": 26.5"),
         Where(Replaced(good, "\"WRH\": 26", "\"WRH\": 26.5"), "26.5"), "whole number"},
        {"box name twice", twiceName, Where(twiceName, "\"left\"", good.find(firstRight) - 10),
         "\"left\" is given twice"},
        {"port twice", twicePort, Where(twicePort, "\"/dev", good.find(firstRight)),
         "given to \"left\" and \"right\""},
        {"member twice", Replaced(good, "\"TLX1\": 10,", "\"TLX1\": 10,\"TLX1\": 11,"),
         Where(Replaced(good, "\"TLX1\": 10,", "\"TLX1\": 10,\"TLX1\": 11,"), "\"TLX1\": 11"),
         "\"TLX1\" is given twice"},
        {"missing value", Replaced(good, "\"WPV\": 29\n", "\"x\": 1\n"),
         Where(Replaced(good, "\"WPV\": 29\n", "\"x\": 1\n"), "{", good.find("\"1\": {")),
         "index 1 has no \"WPV\""},
        {"index 11", Replaced(good, "\"3\": {", "\"11\": {"),
         Where(Replaced(good, "\"3\": {", "\"11\": {"), "{", good.find("\"3\": {")),
         "not a number from 1 to 10"},
        {"newer format", Replaced(good, "\"format\": 1", "\"format\": 2"), Where(good, "1,"),
         "format 2"},
        {"unknown resolution",
         Replaced(good, "\"outputResolution\": 2", "\"outputResolution\": 11"),
         Where(good, "2,", good.find("outputResolution")), "outside 0 to 10"},
        {"not UTF-8", Replaced(good, "Hall A", "Hall \xC3("), Where(good, "A\""), "not UTF-8"},
        {"wall place",
         Replaced(good, "1920,\n          0,\n          1920,\n          1080\n", "1920\n"),
         Where(good, "[", good.find("\"2\": [")), "[x, y, width, height]"},
        {"empty name", Replaced(good, "\"right\"", "\"\""), Where(good, firstRight), "empty name"},
        {"NUL in a port", Replaced(good, "usb-FTDI_right", "usb-FTDI_\\u0000right"),
         Where(good, "\"/dev", good.find(firstRight)), "control character (0x00)"},
        {"line break in a port", Replaced(good, "usb-FTDI_right", "usb\\nFTDI_right"),
         Where(good, "\"/dev", good.find(firstRight)), "control character (0x0A)"},
        {"one device as a name under /dev/ and as a path", nullDevice,
         Where(nullDevice, "\"/dev/null\""), "(null) is given to \"left\" and \"right\""},
        {"too many values", manyValues,
         "1:" + std::to_string(head.size() + 1 + 2 * (kMaxJsonValues - 4)),
         "more than 100000 values"},
    };
    for (const Case& c : cases) {
        const std::string refusal = Refusal(c.text);
        // The colon and blank after the place belong to the check: without them, an expected
        // column 1 would also match column 10.
        EXPECT_EQ(refusal.rfind("hall.json:" + c.at + ": ", 0), 0u) << c.what << ": " << refusal;
        EXPECT_NE(refusal.find(c.says), std::string::npos) << c.what << ": " << refusal;
    }
}

TEST(SiteFile, NamesInRefusalsAreQuotedOnOneLine) {
    std::string text = SiteText(TwoBoxSite());
    // These are JSON escapes, so the parsed name really holds a line break, a NUL and an escape
    // character. The refusal must show them escaped again.
    text = Replaced(text, "\"right\"", "\"ri\\nght\\u0000 \\u001b[2J\"");
    // The empty port is what makes the parser refuse this box and so mention its name.
    text = Replaced(text, "\"port\": \"/dev/serial/by-id/usb-FTDI_right-if00-port0\"",
                    "\"port\": \"\"");
    const std::string refusal = Refusal(text);
    EXPECT_NE(refusal.find("box \"ri\\nght\\u0000 \\u001b[2J\" has an empty port"),
              std::string::npos)
        << refusal;
    // The length 3 is needed because the set of characters itself holds a NUL, at which a plain
    // literal would end.
    EXPECT_EQ(refusal.find_first_of(std::string("\n\x1b\0", 3)), std::string::npos);
}

TEST(SiteFile, OneDeviceUnderTwoNamesIsRefusedWhereTheSecondStands) {
    std::random_device random;
    const fs::path dir = fs::temp_directory_path() / ("trevok-site-" + std::to_string(random()));
    fs::create_directories(dir);
    // A link gives the device a second name that has nothing in common with the first.
    fs::create_symlink("/dev/null", dir / "usb-FTDI_A-if00-port0");
    TSite written = TwoBoxSite();
    written.boxes[0].port = (dir / "usb-FTDI_A-if00-port0").string();
    written.boxes[1].port = "/dev/null";
    const std::string text = SiteText(written);
    // Parsing accepts the site because the two port texts differ. Only SiteDeviceProblem finds
    // that both names lead to one device.
    const TSite site = Must(ParseSite(text));
    const std::string problem = SiteDeviceProblem({&site.boxes[0], &site.boxes[1]});
    // Only the second box has "/dev/null" in the text, so the place can only be that of its port.
    EXPECT_EQ(problem.rfind(Where(text, "\"/dev/null\"") + ": the ports ", 0), 0u) << problem;
    EXPECT_NE(problem.find("are the same device"), std::string::npos) << problem;
    // A box on its own has nothing to clash with, so the answer is the empty string that stands
    // for no problem.
    EXPECT_EQ(SiteDeviceProblem({&site.boxes[1]}), "");
    // The counterpart: two different devices must pass, which rules out that any pair is reported.
    written.boxes[1].port = "/dev/zero";
    const TSite two = Must(ParseSite(SiteText(written)));
    EXPECT_EQ(SiteDeviceProblem({&two.boxes[0], &two.boxes[1]}), "");
    fs::remove_all(dir);
}

TEST(SiteFile, ReadAndSaveGoThroughTheFileSystemSafely) {
    std::random_device random;
    const fs::path dir = fs::temp_directory_path() / ("trevok-site-" + std::to_string(random()));
    fs::create_directories(dir);
    const fs::path path = dir / "hall.json";
    Must(SaveSiteFile(path, TwoBoxSite()));
    EXPECT_EQ(Must(ReadSiteFile(path)).boxes.size(), 2u);

    // A folder is no site file; the message says which path.
    const TResult<TSite> folder = ReadSiteFile(dir);
    ASSERT_FALSE(folder) << "a folder was read";
    EXPECT_EQ(folder.Error().kind, TErrorKind::Open);
    EXPECT_NE(folder.Error().text.find(dir.string()), std::string::npos);
    // A device or a FIFO is said to be no regular file, without waiting for a writer.
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    for (const fs::path& other : {fs::path("/dev/zero"), dir / "fifo"}) {
        const TResult<TSite> read = ReadSiteFile(other);
        ASSERT_FALSE(read) << other;
        EXPECT_EQ(read.Error().text,
                  "Cannot open file " + other.string() + ": it is no regular file");
    }
    // A save that cannot happen leaves the old file and says so.
    const std::string before = SiteText(Must(ReadSiteFile(path)));
    TSite changed = TwoBoxSite();
    changed.name = "Hall B";
    const TStatus refused = SaveSiteFile(dir / "missing" / "hall.json", changed);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.Error().kind, TErrorKind::Create);
    // Only the start of the message is fixed, up to the folder that does not exist.
    EXPECT_EQ(refused.Error().text.rfind("Cannot create file " + (dir / "missing").string(), 0), 0u)
        << refused.Error().text;
    EXPECT_EQ(SiteText(Must(ReadSiteFile(path))), before);
    fs::remove_all(dir);
}

TEST(SiteFile, TheWallCarriesEachQuadOntoItsPlace) {
    TSite site = TwoBoxSite();
    // A reference into the site's list of boxes, so the edits below change the site itself. It
    // holds only as long as no box is added or removed.
    TSiteBox& small = site.boxes[1];
    small.outputResolution = 1;             // 1280 x 720
    small.wall[2] = {1920, 0, 2560, 1440};  // shown at twice its size
    // Leaves index 3 as the only one this box holds, so a quad found without naming an index must
    // come from there.
    small.indices.erase(1);
    auto& v = small.indices[3];
    v[4] = 100;  // TLX2
    v[5] = 10;   // TLY2
    v[6] = 260;  // TRX2
    v[7] = 10;   // TRY2
    const auto outputs = WallOutputs(site);
    // Two boxes with two outputs each, in the order of the site, so entry 3 is the second output
    // of "right".
    ASSERT_EQ(outputs.size(), 4u);
    const TWallOutput& o = outputs[3];
    EXPECT_EQ(o.box, "right");
    EXPECT_EQ(o.output, 2);
    ASSERT_TRUE(o.quad);
    // The output is 1280 pixels wide and its place 2560, a factor of 2. Corner x 100 lands at 1920
    // + 200 and x 260 at 1920 + 520, while y 10 becomes 20.
    EXPECT_DOUBLE_EQ((*o.quad)[0].x, 1920 + 200);
    EXPECT_DOUBLE_EQ((*o.quad)[1].x, 1920 + 520);
    EXPECT_DOUBLE_EQ((*o.quad)[1].y, 20);
    // A 160-pixel edge hangs a picture 90 pixels high, doubled on the wall.
    EXPECT_NEAR((*o.quad)[2].y, 20 + 180, 2);
    // An index the box does not hold gives places without quads.
    for (const TWallOutput& none : WallOutputs(site, 7)) EXPECT_FALSE(none.quad);
}

TEST(SiteFile, BoxesNameTheHostTheyHangOn) {
    TSite written = TwoBoxSite();
    written.boxes[1].port = written.boxes[0].port;  // each host has its own first adapter
    written.boxes[0].host = "rack1";
    written.boxes[1].host = "rack2.example.org";
    const std::string text = SiteText(written);
    const TSite site = Must(ParseSite(text));
    ASSERT_EQ(site.boxes.size(), 2u);
    EXPECT_EQ(site.boxes[0].host, "rack1");
    EXPECT_EQ(site.boxes[1].host, "rack2.example.org");
    EXPECT_EQ(SiteText(site), text);
    // Joins the names in the order found, so one comparison checks which boxes were picked, how
    // many and in what order.
    const auto names = [](const std::vector<const TSiteBox*>& boxes) {
        std::string s;
        for (const TSiteBox* b : boxes) s += b->name + ";";
        return s;
    };
    EXPECT_EQ(names(SiteBoxesOnHost(site, "rack2.example.org")), "right;");
    // The host must match in full; the first part of a longer name finds nothing.
    EXPECT_EQ(names(SiteBoxesOnHost(site, "rack2")), "");
    // Boxes that name no host are found under the empty host.
    EXPECT_EQ(names(SiteBoxesOnHost(Must(ParseSite(SiteText(TwoBoxSite()))), "")), "left;right;");

    struct Case {
        const char* what;
        std::string text;
        std::string at;
        const char* says;
    };
    // Puts both boxes on one host, where the shared port that was accepted above is a clash again.
    const std::string oneHost = Replaced(text, "rack2.example.org", "rack1");
    const std::string number = Replaced(text, "\"rack1\"", "7");
    const std::string empty = Replaced(text, "\"rack1\"", "\"\"");
    const Case cases[] = {
        {"one port twice on one host", oneHost, Where(oneHost, "\"/dev", text.find("\"right\"")),
         "given to \"left\" and \"right\""},
        {"a host that is no string", number, Where(number, "7,"), "\"host\" must be a string"},
        {"an empty host", empty, Where(empty, "\"\""), "box \"left\" has an empty host"},
    };
    for (const Case& c : cases) {
        const std::string refusal = Refusal(c.text);
        EXPECT_EQ(refusal.rfind("hall.json:" + c.at + ": ", 0), 0u) << c.what << ": " << refusal;
        EXPECT_NE(refusal.find(c.says), std::string::npos) << c.what << ": " << refusal;
    }
}
