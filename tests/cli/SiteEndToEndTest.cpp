// trevok-cli site check|push|pull|diff against trevok-box-sim processes, each reached through a
// link named like the by-id path of a USB adapter.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QJsonDocument>
#include <QJsonObject>

#include "CutOff.h"
#include "ProcessRunner.h"

namespace trevok::cli::testing {
namespace {

// Runs the site commands of trevok-cli as child processes against emulated boxes and checks exit
// status, output text, the site file and the frames the boxes heard. The Site fixture starts the
// sims, links each one into a scratch folder and collects the JSON entries; Write then puts them
// in a file, which tests often edit as text before a run. Boxes started with --verbose report
// their frames when stopped, which is how a test proves that a refused command touched nothing.
// Stopping a sim ends its port too, so that check comes after the last command that needs the box.
const std::string kCli = TREVOK_CLI_PATH;

RunResult Cli(const std::vector<std::string>& args) { return Run(kCli, args, 60000); }

// Each search starts one character after the last hit, so overlapping matches count too: "aa" is
// found twice in "aaa".
std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// "line:column" of the first needle in text, columns counted in bytes (the texts are ASCII).
std::string Where(const std::string& text, const std::string& needle) {
    const std::size_t at = text.find(needle);
    EXPECT_NE(at, std::string::npos) << needle;
    const std::size_t lineStart = text.rfind('\n', at);
    const auto line = 1 + std::count(text.begin(), text.begin() + static_cast<long>(at), '\n');
    const std::size_t column = at - (lineStart == std::string::npos ? 0 : lineStart + 1) + 1;
    return std::to_string(line) + ":" + std::to_string(column);
}

// The serial module's lock files for a name cut at its NUL (LCK.. and nothing after it) in the
// folders it may put them in. Other boxes on the machine may hold locks of their own meanwhile.
std::vector<std::string> CutNameLocks() {
    // Where one of these folders is a link to another, as /var/lock often is to /run/lock, one
    // file is listed twice. That does no harm, as the callers ask just whether the list is empty.
    std::vector<std::string> locks;
    for (const char* dir : {"/run/lock", "/var/lock", "/tmp", "/var/tmp"})
        if (std::filesystem::exists(std::string(dir) + "/LCK.."))
            locks.push_back(std::string(dir) + "/LCK..");
    return locks;
}

// Boxes on by-id-like links in a scratch folder, and a site file naming them.
class Site {
public:
    // The sim has to run first, because the link points at the port it reports. A failed ASSERT
    // returns from Add, not from the test that called it. The model given here is what the site
    // file claims; the sim's own model comes from simOptions.
    void Add(const std::string& name, const std::vector<std::string>& simOptions, int model = 100) {
        sims_.push_back(std::make_unique<SimProcess>(simOptions));
        ASSERT_FALSE(sims_.back()->Port().empty());
        const std::string link = dir_.Path("usb-FTDI_FT232R_USB_UART_" + name + "-if00-port0");
        std::filesystem::create_symlink(sims_.back()->Port(), link);
        AddEntry(name, link, model);
    }
    // Adds text to the site file and starts nothing, so it can also name a port that does not
    // exist. Name and port go into the JSON unescaped: a caller may pass a JSON escape on purpose,
    // but a stray quote would break the file. The x-rack member is one the tool does not know,
    // there to show that a pull keeps it.
    void AddEntry(const std::string& name, const std::string& port, int model = 100) {
        entries_ += std::string(entries_.empty() ? "" : ",\n") + "{\"name\": \"" + name +
                    "\", \"port\": \"" + port + "\", \"model\": " + std::to_string(model) +
                    ", \"outputResolution\": 2, \"x-rack\": \"B" + name +
                    "\", \"loop\": {\"LR\": 0, \"LT\": 0}, \"indices\": {}}";
    }
    // Writes the entries gathered so far, so every Add and AddEntry belongs before it. A later
    // call builds the text anew and loses edits made to the file in between.
    std::string Write() {
        WriteFile(File(),
                  "{\"format\": 1, \"site\": \"Hall A\", \"boxes\": [\n" + entries_ + "\n]}\n");
        return File();
    }
    std::string File() const { return dir_.Path("hall.json"); }
    // The index follows the order of the Add calls; boxes named through AddEntry have no sim and
    // are not counted.
    SimProcess& Sim(std::size_t i) { return *sims_[i]; }
    std::string Link(const std::string& name) const {
        return dir_.Path("usb-FTDI_FT232R_USB_UART_" + name + "-if00-port0");
    }
    const TempDir& Dir() const { return dir_; }

private:
    // Members are destroyed in reverse order, so the sims end before the folder that holds the
    // links to them.
    TempDir dir_;
    std::vector<std::unique_ptr<SimProcess>> sims_;
    std::string entries_;
};

TEST(CliSite, PullDiffAndPushBringABoxChangedByHandBack) {
    Site site;
    for (const char* name : {"A1", "A2", "A3", "A4"}) site.Add(name, {});
    const std::string file = site.Write();

    RunResult r = Cli({"site", "check", file});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(Count(r.out, "as the site says"), 4u) << r.out;

    // The indices are asked for as 3, then 1; the file must still list 1 before 3, which the
    // comparison of positions below checks.
    r = Cli({"site", "pull", file, "--index", "3", "--index", "1"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    std::string text = ReadFile(file);
    EXPECT_EQ(Count(text, "\"TLX1\""), 8u) << text;    // two indices of four boxes
    EXPECT_EQ(Count(text, "\"x-rack\""), 4u) << text;  // unknown members stay
    EXPECT_LT(text.find("\"1\": {"), text.find("\"3\": {"));

    r = Cli({"site", "diff", file});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;

    // Someone "fixes" one output of box A3 by hand.
    std::vector<std::int32_t> values = {0, 0, 1920, 0,    0, 0,   1920, 0,  0,  0, 1920,
                                        0, 0, 0,    1920, 0, 100, 100,  50, 50, 0, 0};
    // The values run TLX, TLY, TRX, TRY for each output, so output 2 starts at position 4 and its
    // TLY is at 5. The rest must equal what the box already holds, or the diff below would report
    // more than one difference.
    values[5] = 44;  // TLY2
    WriteFile(site.Dir().Path("fixed.qlx"), SettingFile(values));
    ASSERT_EQ(
        Cli({"--port", site.Link("A3"), "write", "--index", "3", site.Dir().Path("fixed.qlx")})
            .exitCode,
        0);

    r = Cli({"site", "diff", file});
    EXPECT_EQ(r.exitCode, 5) << r.out << r.err;
    EXPECT_NE(r.out.find("A3: index 3 TLY2: site 0, box 44\n"), std::string::npos) << r.out;
    EXPECT_EQ(Count(r.out, ": site "), 1u) << r.out;

    // A push writes every index of every box, not just the one that differs, hence four lines that
    // name both indices.
    r = Cli({"site", "push", file});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(Count(r.out, "pushed indices 1, 3"), 4u) << r.out;
    r = Cli({"site", "diff", file});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(ReadFile(file), text);  // diff and push leave the file alone
}

TEST(CliSite, AFailingBoxStopsNoOtherAndEachSaysWhy) {
    Site site;
    site.Add("good", {});
    site.Add("small", {"--model", "105", "--verbose"});
    // The identification takes 2 frames and writing an index 24, so the read back covers frames 27
    // to 48 and the silence after 30 falls inside it.
    site.Add("silent", {"--silent-after", "30"});  // answers the first write, not its read back
    site.AddEntry("gone", site.Dir().Path("usb-FTDI_not_plugged_in-if00-port0"));
    // Every box needs an index to push.
    const std::string one =
        "\"indices\": {\"1\": {\"TLX1\": 5, \"TLY1\": 0, \"TRX1\": 1920, \"TRY1\": 0, \"TLX2\": 0, "
        "\"TLY2\": 0, \"TRX2\": 1920, \"TRY2\": 0, \"TLX3\": 0, \"TLY3\": 0, \"TRX3\": 1920, "
        "\"TRY3\": 0, \"TLX4\": 0, \"TLY4\": 0, \"TRX4\": 1920, \"TRY4\": 0, \"WRH\": 100, "
        "\"WRV\": 100, \"WPH\": 50, \"WPV\": 50}}";
    std::string text = ReadFile(site.Write());
    // Gives all four boxes the same index. 13 is the length of the empty member being replaced;
    // the loop ends because the new text no longer contains it.
    for (std::size_t at; (at = text.find("\"indices\": {}")) != std::string::npos;)
        text.replace(at, 13, one);
    WriteFile(site.File(), text);

    // The boxes fail in different ways, and the run still goes through all of them: the good box
    // must be pushed, and each other box must have its own line on stderr.
    RunResult r = Cli({"site", "push", site.File()});
    EXPECT_EQ(r.exitCode, 4) << r.out << r.err;  // the highest: the skipped box
    EXPECT_NE(r.out.find("good: pushed indices 1\n"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("small: skipped, not touched: model: site 100, box 105"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("silent: the box did not answer in time"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("gone: cannot open port"), std::string::npos) << r.err;
    // The box of another model heard only the identification.
    EXPECT_EQ(SimFrames(site.Sim(1).Stop()).size(), 2u);

    r = Cli({"site", "check", site.File()});  // small is stopped now, silent stays silent
    // Again the highest status wins: 3 for the box that does not answer stands above the 2 for a
    // port that cannot be opened.
    EXPECT_EQ(r.exitCode, 3) << r.out << r.err;
    EXPECT_NE(r.err.find("silent: the box did not answer the output resolution query"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.out.find("good: ok"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("gone: cannot open port"), std::string::npos) << r.err;

    // A pull keeps in the file what it could not read.
    text = ReadFile(site.File());
    // Sets every box's TLX1 in the file to 7 while the good box holds 5 from the push. After the
    // pull, a 5 shows a value read from a box and a 7 one kept from the file, so the expected
    // counts are one and three.
    for (std::size_t at; (at = text.find("\"TLX1\": 5")) != std::string::npos;)
        text.replace(at, 9, "\"TLX1\": 7");
    WriteFile(site.File(), text);
    r = Cli({"site", "pull", site.File()});
    EXPECT_NE(r.exitCode, 0);
    const std::string after = ReadFile(site.File());
    EXPECT_EQ(Count(after, "\"TLX1\": 7"), 3u) << after;  // the three boxes that failed
    EXPECT_EQ(Count(after, "\"TLX1\": 5"), 1u) << after;  // what the good box holds
}

// Two indices of one box, so that a push has something before and after any point of loss.
std::string WithTwoIndices(Site& site) {
    // The shared part begins at TLY1, because TLX1 differs between the indices (5 and 7), and ends
    // with the brace that closes one index. The last brace added below closes the indices member.
    const std::string values =
        "\"TLY1\": 0, \"TRX1\": 1920, \"TRY1\": 0, \"TLX2\": 0, \"TLY2\": 0, \"TRX2\": 1920, "
        "\"TRY2\": 0, \"TLX3\": 0, \"TLY3\": 0, \"TRX3\": 1920, \"TRY3\": 0, \"TLX4\": 0, "
        "\"TLY4\": 0, \"TRX4\": 1920, \"TRY4\": 0, \"WRH\": 100, \"WRV\": 100, \"WPH\": 50, "
        "\"WPV\": 50}";
    std::string text = ReadFile(site.Write());
    // Replaces just the first empty indices member, so this serves a site with a single box.
    text.replace(
        text.find("\"indices\": {}"), 13,
        "\"indices\": {\"1\": {\"TLX1\": 5, " + values + ", \"3\": {\"TLX1\": 7, " + values + "}");
    WriteFile(site.File(), text);
    return site.File();
}

TEST(CliSite, APushCutOffSaysWhichIndicesTheBoxGot) {
    struct Case {
        // With 2 frames of identification, index 1 is written by frame 26 and read back by frame
        // 48. A loss at 2 comes before any write. At 2 + 24 + 5 = 31 it falls in the read back of
        // index 1, so that index is written but unconfirmed. At 2 + 46 + 7 = 55 it falls in the
        // write of index 3: 7 frames make 6 values, as one frame goes ahead of the values, and the
        // hold off that ends the write is still due.
        int hangUpAt;  // identification 2 frames; each index: write 24, read back 22
        const char* says;
        const char* done;
    };
    // clang-format off
    const Case cases[] = {
        {2, "; not touched: indices 1, 3",
         R"({"indicesWritten":[],"filesKept":[],"notTouched":[1,3]})"},
        {2 + 24 + 5, "; written, not read back: index 1; not touched: index 3",
         R"({"indicesWritten":[1],"filesKept":[],"notReadBack":[1],"notTouched":[3]})"},
        {2 + 46 + 7,
         "; written and read back: index 1; index 3: 6 of 22 values written, hold off not sent",
         R"({"indicesWritten":[1],"filesKept":[],"partlyWritten":{"index":3,"valuesWritten":6,"values":22,"holdOffSent":false}})"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE("hang-up at frame " + std::to_string(c.hangUpAt));
        for (const bool json : {false, true}) {
            // Each pass needs a new box, as the line of the last one is gone after its hang-up.
            Site site;
            site.Add("A1", {"--hang-up-after", std::to_string(c.hangUpAt)});
            const std::string file = WithTwoIndices(site);
            const RunResult r =
                json ? Cli({"--json", "site", "push", file}) : Cli({"site", "push", file});
            EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
            // The lost-line text alone, whichever call met the dead line first.
            const std::string says = "trevok-cli: A1: lost the line to the box on " +
                                     site.Link("A1") + ": the device went away or hung up" +
                                     c.says + "\n";
            // Two texts pass: the expected one, or the same with the count that OneValueFewer
            // gives it. The JSON object below is held to the same pair. As the text starts with
            // the tool's name and ends with the line break, nothing extra may stand in between.
            EXPECT_TRUE(r.err.find(says) != std::string::npos ||
                        r.err.find(testing::OneValueFewer(says)) != std::string::npos)
                << r.err;
            if (!json) continue;
            const QJsonObject o =
                QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
            EXPECT_EQ(o["port"].toString().toStdString(), site.Link("A1"));
            // Compares parsed objects rather than text, so spacing and the order of members do not
            // matter.
            EXPECT_TRUE(
                o["done"].toObject() == QJsonDocument::fromJson(c.done).object() ||
                o["done"].toObject() ==
                    QJsonDocument::fromJson(testing::OneValueFewer(c.done).c_str()).object())
                << r.out;
        }
    }
}

// Traces and errors name each box by its name, with --json as without.
TEST(CliSite, TracesAndErrorsNameTheBox) {
    Site site;
    site.Add("A1", {});
    site.Add("A2", {});
    site.AddEntry("gone", site.Dir().Path("usb-FTDI_not_plugged_in-if00-port0"));
    const std::string file = site.Write();
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "json" : "text");
        const RunResult r = json ? Cli({"--trace", "--json", "site", "check", file})
                                 : Cli({"--trace", "site", "check", file});
        // The status comes from the box that is not there; A1 and A2 must still be identified and
        // traced in full.
        EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
        for (const char* name : {"A1", "A2"}) {
            const std::string prefix = std::string("trevok-cli: ") + name + ": ";
            EXPECT_NE(r.err.find(prefix), std::string::npos) << r.err;
            std::size_t sent = 0, received = 0;
            // Walks stderr line by line up to the last line break. Lines without this box's prefix
            // are skipped, so the traces of the two boxes may be mixed in any order.
            for (std::size_t at = 0, nl; (nl = r.err.find('\n', at)) != std::string::npos;
                 at = nl + 1) {
                const std::string line = r.err.substr(at, nl - at);
                if (line.rfind(prefix, 0) != 0) continue;
                // The comparison adds 0 or 1, so a line counts once at most. The totals are
                // checked for equality, which catches a doubled trace line as well as a missing
                // one.
                sent += line.find(" ms -> S00") != std::string::npos;
                received += line.find(" ms <- S00") != std::string::npos;
            }
            EXPECT_EQ(sent, 2u) << r.err;  // the identification's two queries
            EXPECT_EQ(received, 2u) << r.err;
            // The link must not take the place of the name as the prefix; in the JSON object it
            // appears as the port, next to the box's name.
            EXPECT_EQ(r.err.find("trevok-cli: " + site.Link(name) + ":"), std::string::npos)
                << r.err;
        }
        EXPECT_NE(r.err.find("trevok-cli: gone: cannot open port"), std::string::npos) << r.err;
        if (json) {
            EXPECT_NE(r.out.find("{\"port\": \"" + site.Link("A1") + "\", \"box\": \"A1\""),
                      std::string::npos)
                << r.out;
        }
    }
}

// A pull that could not save what it read is refused before any box hears a frame.
TEST(CliSite, APullIntoAFileThatCannotBeWrittenTouchesNoBox) {
    Site site;
    site.Add("A1", {"--verbose"});
    const std::string file = site.Write();
    const std::string before = ReadFile(file);
    // Replaces the whole mode, which takes the write permission from the owner too. Mode bits do
    // not hold back root, so the refusal expected here needs an ordinary user.
    std::filesystem::permissions(file, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
    for (const bool json : {false, true}) {
        const RunResult r = json ? Cli({"--json", "site", "pull", file, "--index", "1"})
                                 : Cli({"site", "pull", file, "--index", "1"});
        EXPECT_EQ(r.exitCode, 4) << r.out << r.err;
        // Compares all of stderr, so the refusal must be the one message in both output modes.
        EXPECT_EQ(r.err, "trevok-cli: Cannot create file " + file +
                             ": Permission denied; no box was touched\n");
        if (json) {
            EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(r.out))
                          .object()["exitStatus"]
                          .toInt(),
                      4)
                << r.out;
        }
    }
    EXPECT_EQ(ReadFile(file), before);
    EXPECT_TRUE(SimFrames(site.Sim(0).Stop()).empty());
}

TEST(CliSite, AnUntrustworthySiteIsRefusedBeforeAnyBoxIsTouched) {
    Site site;
    site.Add("one", {"--verbose"});
    site.AddEntry("alias", site.Link("one"));  // the same device under two names
    const std::string file = site.Write();
    // A second spelling of the same port through a link of its own.
    std::filesystem::create_symlink(site.Link("one"), site.Dir().Path("other-name"));
    std::string text = ReadFile(file);
    // The last mention of the link belongs to the alias entry, as entries stand in the order they
    // were added. The two ports now differ as text and meet only when the links are followed to
    // the device.
    text.replace(text.rfind(site.Link("one")), site.Link("one").size(),
                 site.Dir().Path("other-name"));
    WriteFile(file, text);

    RunResult r = Cli({"site", "push", file});
    EXPECT_EQ(r.exitCode, 4) << r.out << r.err;
    EXPECT_NE(r.err.find("are the same device"), std::string::npos) << r.err;
    // Where the second name of the device stands.
    EXPECT_NE(r.err.find(file + ":" + Where(text, "\"" + site.Dir().Path("other-name")) + ": "),
              std::string::npos)
        << r.err;

    // The file ends in "]}" and a line break; dropping three characters leaves the list and the
    // outer object open.
    WriteFile(file, text.substr(0, text.size() - 3));  // cut short
    r = Cli({"site", "diff", file});
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_NE(r.err.find(file + ":"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("no box was touched"), std::string::npos) << r.err;

    // An unknown box gives status 1 when the file is good, so the 4 here shows that the file is
    // judged before --box.
    r = Cli({"site", "push", file, "--box", "nobody"});
    EXPECT_EQ(r.exitCode, 4) << r.err;  // the file is refused first
    // Covers all three commands above: the one real box must not have heard a single frame.
    EXPECT_TRUE(SimFrames(site.Sim(0).Stop()).empty());
}

TEST(CliSite, ANameNoPortCanHaveIsRefusedAndLeavesNoLockBehind) {
    Site site;
    site.Add("one", {});
    // The doubled backslash puts the six characters of a JSON escape into the file; a NUL comes
    // into being when the tool parses it.
    site.AddEntry("nul", "\\u0000");
    const std::string file = site.Write();
    const std::string text = ReadFile(file);
    // Must hold at the start, or a lock found at the end would say nothing about the commands in
    // between.
    ASSERT_TRUE(CutNameLocks().empty());

    RunResult r = Cli({"site", "check", file});
    EXPECT_EQ(r.exitCode, 4) << r.out << r.err;
    EXPECT_EQ(r.err, "trevok-cli: " + file + ":" + Where(text, "\"\\u0000") +
                         ": box \"nul\": the port name holds a control character (0x00); no box "
                         "was touched\n");
    // The same name in a port list, and as --port.
    WriteFile(site.Dir().Path("ports"), site.Link("one") + "\n" + std::string("/dev/\0x\n", 8));
    r = Cli({"--ports-from", site.Dir().Path("ports"), "identify"});
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_NE(r.err.find(site.Dir().Path("ports") + ":2: the port name holds a control character "
                                                    "(0x00)"),
              std::string::npos)
        << r.err;
    r = Cli({"--port", "/dev/tty\nS0", "identify", "--json"});
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    // The name holds a real line break, so printing it raw would give a second line; stderr and
    // the JSON output must each have exactly one.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    EXPECT_NE(r.err.find("(0x0A)"), std::string::npos) << r.err;

    EXPECT_TRUE(CutNameLocks().empty());
    // And the tool still works.
    r = Cli({"--port", site.Link("one"), "identify"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
}

TEST(CliSite, WhatTheFileHoldsOrIsIsTheFilesFault) {
    Site site;
    // "null" and "/dev/null" open one device.
    site.AddEntry("a", "null");
    site.AddEntry("b", "/dev/null");
    const std::string twice = site.Write();
    const std::string text = ReadFile(twice);
    RunResult r = Cli({"site", "check", twice});
    EXPECT_EQ(r.exitCode, 4) << r.out << r.err;
    EXPECT_NE(
        r.err.find(twice + ":" + Where(text, "\"/dev/null\"") + ": the port /dev/null (null)"),
        std::string::npos)
        << r.err;

    // A site without boxes is an error with status 4, not a run with nothing to do.
    WriteFile(twice, "{\"format\": 1, \"site\": \"Hall A\", \"boxes\": []}\n");
    r = Cli({"site", "check", twice});
    EXPECT_EQ(r.exitCode, 4) << r.out << r.err;
    EXPECT_NE(r.err.find("holds no box"), std::string::npos) << r.err;

    const std::string fifo = site.Dir().Path("fifo.json");
    // Opening a FIFO for reading waits for a writer, and /dev/zero never ends, so the tool has to
    // look at the kind of file before it reads.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& other : {std::string("/dev/zero"), fifo}) {
        r = Cli({"site", "check", other});
        EXPECT_EQ(r.exitCode, 4) << r.out << r.err;
        EXPECT_EQ(r.err, "trevok-cli: Cannot open file " + other +
                             ": it is no regular file; no box was touched\n");
    }

    // A name with a line break or a NUL stays on its one line, in text and in JSON.
    WriteFile(twice,
              "{\"format\": 1, \"site\": \"Hall A\", \"boxes\": [\n"
              "{\"name\": \"x\\u0000y\\nz\", \"port\": \"/dev/zero\", \"model\": 100, "
              "\"outputResolution\": 2, \"loop\": {\"LR\": 0, \"LT\": 0}, \"indices\": {}},\n"
              "{\"name\": \"x\\u0000y\\nz\", \"port\": \"/dev/null\"}]}\n");
    r = Cli({"site", "check", twice, "--json"});
    EXPECT_EQ(r.exitCode, 4) << r.out << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    // The expected name has its escapes spelled out as a backslash and letters, not the characters
    // they stand for.
    EXPECT_NE(r.err.find("box \"x\\u0000y\\nz\""), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("; no box was touched"), std::string::npos) << r.err;
}

TEST(CliSite, HostLimitsEveryCommandToTheBoxesHangingOnIt) {
    Site site;
    site.Add("r1a", {"--verbose"});
    site.Add("r1b", {"--verbose"});
    site.Add("r2", {"--verbose"});
    // A box of a third machine: its port is a path there, not here.
    site.AddEntry("r3", "/dev/serial/by-id/usb-of-another-machine");
    const std::string file = site.Write();
    std::string text = ReadFile(file);
    for (const auto& [box, host] : {std::pair{"r1a", "rack1"}, std::pair{"r1b", "rack1"},
                                    std::pair{"r2", "rack2"}, std::pair{"r3", "rack3"}}) {
        // The closing quote is part of the search, so a name that merely begins like another
        // cannot match. The host member goes in right after the name.
        const std::string name = std::string("\"name\": \"") + box + "\"";
        text.replace(text.find(name), name.size(), name + ", \"host\": \"" + host + "\"");
    }
    WriteFile(file, text);

    RunResult r = Cli({"site", "pull", file, "--index", "2", "--host", "rack1"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Wrote what 2 of 2 boxes hold"), std::string::npos) << r.out;
    const std::string pulled = ReadFile(file);
    // One index pulled for the two boxes of rack1 gives two; a third would mean that r2 was read
    // as well.
    EXPECT_EQ(Count(pulled, "\"TLX1\""), 2u) << pulled;
    EXPECT_EQ(Count(pulled, "\"host\": \"rack"), 4u) << pulled;

    // Check mode of a fleet: a diff, one object per box of the host, with --box on any command.
    // (--index: of the indices given, those the site holds.)
    r = Cli({"site", "diff", file, "--json", "--host", "rack1", "--box", "r1b", "--index", "7",
             "--index", "2"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(Count(r.out, "\n"), 1u) << r.out;
    EXPECT_NE(r.out.find("\"box\": \"r1b\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"indices\": [2]"), std::string::npos) << r.out;

    r = Cli({"site", "check", file, "--json", "--host", "rack1"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(Count(r.out, "\"asTheSiteSays\": true"), 2u) << r.out;

    // A box that is unknown or on another host is a mistake in the command, status 1. A host
    // without boxes is none: status 0 with a note on stderr. In all three cases stdout stays
    // empty.
    const struct {
        std::vector<std::string> args;
        int exitCode;
        std::string says;
    } refused[] = {
        {{"site", "push", file, "--host", "rack1", "--box", "r2"},
         1,
         "trevok-cli: the box \"r2\" hangs on host \"rack2\", not on \"rack1\"\n"},
        {{"site", "push", file, "--box", "r1a", "--box", "r9"},
         1,
         "trevok-cli: the site has no box \"r9\"\n"},
        {{"site", "push", file, "--host", "rack9"},
         0,
         "trevok-cli: no box of " + file + " hangs on host \"rack9\"; nothing to do\n"},
    };
    for (const auto& c : refused) {
        r = Cli(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
        EXPECT_EQ(r.err, c.says);
        EXPECT_EQ(r.out, "");
    }
    // Without --host the site is run whole, and the other machine's port is not here.
    r = Cli({"site", "check", file});
    // The port of r3 cannot be opened on this machine, which sets the status of the whole run.
    EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
    EXPECT_NE(r.err.find("r3: cannot open port"), std::string::npos) << r.err;

    EXPECT_FALSE(SimFrames(site.Sim(0).Stop()).empty());
    // rack2's box heard only the last check, which asked who it is.
    EXPECT_EQ(SimFrames(site.Sim(2).Stop()).size(), 2u);
}

}  // namespace
}  // namespace trevok::cli::testing
