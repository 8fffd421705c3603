// trevok-cli run as a user runs it, against trevok-box-sim on a pseudo-terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include "ProcessRunner.h"
#include "support/ChildProcess.h"

namespace trevok::cli::testing {
namespace {

// Runs the tool as a child process against simulated boxes and compares its exit status, both
// output streams and the files it writes. The statuses form a contract that scripts can rely on: 1
// for usage, 2 for the port, 3 for a box that does not answer, 4 for files, 5 for a verify that
// finds differences. Small helpers cut tables and trace lines into values, and one sample setting
// serves as the known content. Where a test inspects the simulator's log it first stops the
// simulator, so those checks come after the last command sent to it.
const std::string kCli = TREVOK_CLI_PATH;

RunResult Cli(const std::vector<std::string>& args) { return Run(kCli, args); }

// Text after the last line break is dropped: "a\nb" gives just "a". A check for one line therefore
// also proves that the message ends in a line break.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
        lines.push_back(text.substr(at, nl - at));
    return lines;
}

// In file order: top-left X, Y and top-right X, Y for TV1 to TV4, then warp ratio H and V, warp
// position H and V, loop range and loop time. Position 5 is thus TLY2 with 50, and position 21 is
// LT with 480. The values differ from one another, so a swapped field shows up.
const std::vector<std::int32_t> kSample = {10, 20,  1900, 30,   40,  50,  1800, 60, 70, 80, 1700,
                                           90, 100, 110,  1600, 120, 150, 75,   33, 66, 4,  480};

// The value a table line shows for a field.
std::string TableValue(const std::string& table, const std::string& field) {
    for (const auto& line : Lines(table)) {
        // Looks at the start of the line only, and the added blank keeps a name from matching a
        // longer one that begins the same way.
        if (line.rfind(field + " ", 0) != 0) continue;
        std::istringstream in(line.substr(field.size()));
        std::string value;
        in >> value;
        return value;
    }
    // A missing field yields a text no number equals, so the caller's comparison fails and shows
    // it.
    return "?";
}

struct TraceLine {
    long ms = -1;
    std::string arrow;  // "->" or "<-"
    std::string rest;   // frame text and meaning
};

// "    42 ms -> S00XAAR000  read TV1 top-left X in index 1"; nothing if the line is not so.
std::optional<TraceLine> ParseTrace(const std::string& line) {
    std::istringstream in(line);
    TraceLine t;
    std::string unit;
    // Reading with >> skips the padding before the number. The unit and the arrow are checked too,
    // so an ordinary message among the trace lines is not taken for a frame.
    if (!(in >> t.ms >> unit >> t.arrow) || unit != "ms" || (t.arrow != "->" && t.arrow != "<-"))
        return std::nullopt;
    std::getline(in, t.rest);
    // The rest still starts with the blank after the arrow: a ten-character frame fills positions
    // 1 to 10, two blanks follow at 11 and 12, and at least one character of meaning must come at
    // 13. That makes 14 the shortest length.
    if (t.rest.size() < 14 || t.rest.compare(0, 4, " S00") != 0 || t.rest.compare(11, 2, "  ") != 0)
        return std::nullopt;
    // Without the leading blank the text starts at the frame and can be compared directly.
    t.rest.erase(0, 1);
    return t;
}

TEST(CliEndToEnd, HelpAndUsageErrors) {
    const RunResult help = Cli({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("Usage: trevok-cli --port PATH|sim"), std::string::npos);

    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{},
                                               {"--port", "sim", "fly"},
                                               {"--port", "sim", "read", "--index", "11"},
                                               {"identify"}}) {
        // The rows are no arguments, an unknown command, index 11 where 10 is the last, and a
        // command that needs a port but has none.
        const RunResult r = Cli(args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.out.empty());
        // An ASSERT, so that a wrong count shows the whole text and ends the test there.
        ASSERT_EQ(Lines(r.err).size(), 1u) << r.err;
        EXPECT_EQ(r.err.rfind("trevok-cli: ", 0), 0u) << r.err;
    }
}

TEST(CliEndToEnd, IdentifyReportsResolutionAndModel) {
    SimProcess sim({"--output-mode", "1", "--model", "105"});
    ASSERT_FALSE(sim.Port().empty());
    RunResult r = Cli({"--port", sim.Port(), "identify"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Output resolution 1: 1280 x 720\nModel 105 (single output: TV1 only)\n");
    EXPECT_EQ(r.err, "");  // no progress bar when stderr is no terminal

    // An unusual mode number is reported as the box gave it, here with 1920 x 1080 as its size. No
    // model is set, so the simulator's 100 appears.
    SimProcess odd({"--output-mode", "999"});
    r = Cli({"--port", odd.Port(), "--json", "identify"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "{\"outputMode\": 999, \"width\": 1920, \"height\": 1080, \"model\": 100, "
              "\"singleOutput\": false}\n");
}

TEST(CliEndToEnd, WriteReadVerifyAndShowRoundTrip) {
    SimProcess sim;
    ASSERT_FALSE(sim.Port().empty());
    TempDir dir;
    const std::string in = dir.Path("in.qlx"), out = dir.Path("out.qlx");
    WriteFile(in, SettingFile(kSample));

    RunResult r = Cli({"--port", sim.Port(), "write", "--index", "3", in});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Wrote " + in + " to index 3.\n");

    r = Cli({"--port", sim.Port(), "read", "--index", "3", "-o", out});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Compares the files byte for byte, so the format must survive the trip through the box as
    // well as the values.
    EXPECT_EQ(ReadFile(out), SettingFile(kSample));
    EXPECT_EQ(TableValue(r.out, "TRX1"), "1900");
    EXPECT_EQ(TableValue(r.out, "TRX4"), "1600");
    EXPECT_EQ(TableValue(r.out, "LT"), "480");

    // Another index was not touched.
    r = Cli({"--port", sim.Port(), "--json", "read", "--index", "4"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("\"index\": 4"), std::string::npos);
    // Index 4 still shows a full picture for TV2, left edge 0 and right edge 1920, and not the 40
    // and 1800 written to index 3.
    EXPECT_NE(r.out.find("\"TLX2\": 0, \"TLY2\": 0, \"TRX2\": 1920,"), std::string::npos) << r.out;

    r = Cli({"--port", sim.Port(), "verify", "--index", "3", in});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Box index 3 holds the file's 22 values.\n");

    std::vector<std::int32_t> other = kSample;
    other[5] = 51;    // TLY2
    other[21] = 479;  // LT
    const std::string changed = dir.Path("changed.qlx");
    WriteFile(changed, SettingFile(other));
    r = Cli({"--port", sim.Port(), "verify", "--index", "3", changed});
    // Differences are a result and not a failure to run, so the list goes to the normal output and
    // the status is 5.
    EXPECT_EQ(r.exitCode, 5);
    EXPECT_NE(r.out.find("2 fields differ in index 3"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("TLY2       51      50  TV2 top-left Y"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("LT        479     480  loop time"), std::string::npos) << r.out;
    // Guards against extra rows: a third field reported as different would add a line.
    EXPECT_EQ(Lines(r.out).size(), 4u) << r.out;

    r = Cli({"show", out});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(TableValue(r.out, "WRH"), "150");
    // One line more than the 22 values.
    EXPECT_EQ(Lines(r.out).size(), 23u);
}

// The file holds values for four outputs, but the box has one. Writing must skip the other three,
// and verify must still notice a change in TV1.
TEST(CliEndToEnd, SingleOutputBoxIsWrittenAndVerifiedForTV1Only) {
    SimProcess sim({"--model", "105", "--verbose"});
    TempDir dir;
    const std::string in = dir.Path("in.qlx");
    WriteFile(in, SettingFile(kSample));
    RunResult r = Cli({"--port", sim.Port(), "write", "--index", "1", in});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // TV2 to TV4 never reached the box, and verify does not count them against it.
    r = Cli({"--port", sim.Port(), "verify", "--index", "1", in});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    std::vector<std::int32_t> other = kSample;
    // A TV1 field, so unlike the outputs that are skipped it has to count as a difference.
    other[1] = 21;  // TLY1
    WriteFile(in, SettingFile(other));
    r = Cli({"--port", sim.Port(), "verify", "--index", "1", in});
    EXPECT_EQ(r.exitCode, 5);
    EXPECT_NE(r.out.find("1 field differs in index 1"), std::string::npos) << r.out;
    const std::string frames = sim.Stop();
    // X is the top-left X, A is index 1 and B is TV2. The text stops before the value, so it would
    // match a read as well as a write.
    EXPECT_EQ(frames.find("S00XAB"), std::string::npos) << frames;
    // The counterpart: TV1's top-left X went out as 0010, the sample's 10. It proves that the
    // search looks at a log that does contain frames.
    EXPECT_NE(frames.find("S00XAA0010"), std::string::npos) << frames;
}

// A value the box's ranges cannot hold goes out clamped, as a bar would send it; the tool says
// which, in text and in JSON. Corners of outputs a single-output box does not have are not sent
// and so not named.
TEST(CliEndToEnd, WriteNamesEveryValueTheBoxsRangesClamp) {
    TempDir dir;
    // The sample's TRX3 of 1700 and TRX4 of 1600 are also too wide for 1280, so the four-output
    // case names five fields although three are changed here.
    std::vector<std::int32_t> values = kSample;
    values[2] = 1920;  // TRX1: a 1280 x 720 box goes to 1280
    values[6] = 1900;  // TRX2
    values[20] = 7;    // LR: 0 to 5
    WriteFile(dir.Path("in.qlx"), SettingFile(values));
    struct Case {
        std::vector<std::string> box;
        std::vector<std::string> named;
    };
    // clang-format off
    const Case cases[] = {
        {{"--output-mode", "1"},
         {"TRX1: the file's 1920 is outside the box's range 0 to 1280; 1280 is sent",
          "TRX2: the file's 1900 is outside the box's range 0 to 1280; 1280 is sent",
          "TRX3: the file's 1700 is outside the box's range 0 to 1280; 1280 is sent",
          "TRX4: the file's 1600 is outside the box's range 0 to 1280; 1280 is sent",
          "LR: the file's 7 is outside the box's range 0 to 5; 5 is sent"}},
        {{"--output-mode", "1", "--model", "105"},
         {"TRX1: the file's 1920 is outside the box's range 0 to 1280; 1280 is sent",
          "LR: the file's 7 is outside the box's range 0 to 5; 5 is sent"}},
    };
    // clang-format on
    for (const Case& c : cases) {
        // A new box for each row, since mode and model are fixed by its arguments.
        SimProcess sim(c.box);
        RunResult r = Cli({"--port", sim.Port(), "write", "--index", "2", dir.Path("in.qlx")});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        std::vector<std::string> want;
        for (const std::string& n : c.named) want.push_back("trevok-cli: " + n);
        // Comparing the whole list checks the order too and fails on an extra warning.
        EXPECT_EQ(Lines(r.err), want) << r.err;

        // Writing again gives the same report: the tool compares the file with the ranges, not
        // with what the box already holds.
        r = Cli({"--port", sim.Port(), "--json", "write", "--index", "2", dir.Path("in.qlx")});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
        const QJsonArray clamped = o["clamped"].toArray();
        ASSERT_EQ(clamped.size(), static_cast<qsizetype>(c.named.size())) << r.out;
        // Entries follow the field order, and LR comes after the corners, so it is last in both
        // rows.
        const QJsonObject lr = clamped.last().toObject();
        EXPECT_EQ(lr["field"].toString(), "LR");
        EXPECT_EQ(lr["file"].toInt(), 7);
        EXPECT_EQ(lr["sent"].toInt(), 5);
        // The values listed are those sent, so LR shows 5 here and not the file's 7.
        EXPECT_EQ(o["values"].toObject()["LR"].toInt(), 5);
    }
    // In range: nothing to say.
    SimProcess sim;
    // On the default box X goes up to 1920, so TRX1's 1920 sits exactly on the limit and TRX2's
    // 1900 below it. Of the changed values LR's 7 alone is still named.
    const RunResult r =
        Cli({"--port", sim.Port(), "--json", "write", "--index", "2", dir.Path("in.qlx")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Lines(r.err), std::vector<std::string>{
                                "trevok-cli: LR: the file's 7 is outside the box's range 0 to 5; "
                                "5 is sent"});
}

// The port name sim makes the tool bring its own box, so no simulator process is started here.
TEST(CliEndToEnd, InProcessBoxNeedsNoDevice) {
    const RunResult r = Cli({"--port", "sim", "--json", "read", "--index", "1"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("\"TRX1\": 1920"), std::string::npos) << r.out;
}

TEST(CliEndToEnd, ResetWritesTheResetValuesForTheBoxResolution) {
    SimProcess sim({"--output-mode", "1"});
    TempDir dir;
    const std::string in = dir.Path("in.qlx");
    WriteFile(in, SettingFile(kSample));
    // Fills the index with other values first; on an untouched index a reset that did nothing
    // could pass.
    ASSERT_EQ(Cli({"--port", sim.Port(), "write", "--index", "2", in}).exitCode, 0);

    RunResult r = Cli({"--port", sim.Port(), "reset", "--index", "2"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = Cli({"--port", sim.Port(), "read", "--index", "2"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const char* f : {"TLX1", "TLY1", "TRY1", "TLX4", "LR", "LT"})
        EXPECT_EQ(TableValue(r.out, f), "0") << f;
    // The right edges follow the box's 1280-wide mode; a fixed 1920 would fail here.
    for (const char* f : {"TRX1", "TRX2", "TRX3", "TRX4"})
        EXPECT_EQ(TableValue(r.out, f), "1280") << f;
    EXPECT_EQ(TableValue(r.out, "WRH"), "100");
    EXPECT_EQ(TableValue(r.out, "WPV"), "50");
}

TEST(CliEndToEnd, ProfileSaveAndLoadBringTheSettingBack) {
    SimProcess sim;
    TempDir dir;
    const std::string in = dir.Path("in.qlx");
    WriteFile(in, SettingFile(kSample));
    ASSERT_EQ(Cli({"--port", sim.Port(), "write", "--index", "1", in}).exitCode, 0);

    RunResult r = Cli({"--port", sim.Port(), "--trace", "profile", "save", "4"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Box saved profile 4.\n");
    // Profiles count from 1 for the user and from 0 on the line, so profile 4 is sent as 003.
    EXPECT_NE(r.err.find("-> S00PFX+003  save profile 4"), std::string::npos) << r.err;

    ASSERT_EQ(Cli({"--port", sim.Port(), "reset", "--index", "1"}).exitCode, 0);
    // Shows that the setting is really gone after the reset. Otherwise the later verify could pass
    // without the load having done anything.
    ASSERT_EQ(Cli({"--port", sim.Port(), "verify", "--index", "1", in}).exitCode, 5);

    r = Cli({"--port", sim.Port(), "profile", "load", "4"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Box loaded profile 4.\n");
    r = Cli({"--port", sim.Port(), "verify", "--index", "1", in});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
}

TEST(CliEndToEnd, TraceShowsEveryFrameWithTimeAndMeaning) {
    SimProcess sim({"--model", "105"});
    RunResult r = Cli({"--port", sim.Port(), "--trace", "read", "--index", "9"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> sent;
    long last = -1;
    int received = 0;
    // Each line of the error stream has to be a trace line, so a stray message fails the test.
    // Times may repeat but not run backwards; last starts at -1 so that a first time of 0 passes.
    for (const auto& l : Lines(r.err)) {
        const auto t = ParseTrace(l);
        ASSERT_TRUE(t) << l;
        EXPECT_GE(t->ms, last);
        last = t->ms;
        if (t->arrow == "->")
            sent.push_back(t->rest);
        else
            ++received;
    }
    // Identification, then a single-output read of index 9: TV1's corners, warp, loop.
    const std::vector<std::string> expected = {
        "S00OPMR000  query output resolution",
        "S00MDNR001  query model number",
        "S00XIAR000  read TV1 top-left X in index 9",
        "S00YIAR000  read TV1 top-left Y in index 9",
        "S00UIAR000  read TV1 top-right X in index 9",
        "S00VIAR000  read TV1 top-right Y in index 9",
        "S00HRIR000  read warp ratio H in index 9",
        "S00VRIR000  read warp ratio V in index 9",
        "S00HPIR000  read warp position H in index 9",
        "S00VPIR000  read warp position V in index 9",
        "S00MLRR000  read loop range",
        "S00MLTR000  read loop time",
    };
    // Checks order and completeness together: a query too many, too few or out of place fails.
    // Index 9 appears as the letter I, while the loop fields carry no index.
    EXPECT_EQ(sent, expected);
    // One answer for each of the 12 queries above.
    EXPECT_EQ(received, 12);
    EXPECT_NE(r.err.find("<- S00MDNR105  answer: model number 105"), std::string::npos) << r.err;
}

TEST(CliEndToEnd, WriteTraceDecodesValuesAndIndex) {
    SimProcess sim;
    TempDir dir;
    const std::string in = dir.Path("in.qlx");
    WriteFile(in, SettingFile(kSample));
    RunResult r = Cli({"--port", sim.Port(), "--trace", "write", "--index", "10", in});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The frame's parts can be read off the first write: J is index 10, B is TV2 and 0040 is the
    // value. Warp and loop values travel as a plus sign and three digits instead.
    for (const char* expected :
         {"-> S00MMB+001  hold on", "-> S00XJB0040  write TV2 top-left X = 40 in index 10",
          "-> S00HRJ+150  write warp ratio H = 150 in index 10", "-> S00MMB+000  hold off",
          "-> S00MLR+004  write loop range = 4", "-> S00MLT+480  write loop time = 480"})
        EXPECT_NE(r.err.find(expected), std::string::npos) << expected;
    int sent = 0;
    // Each comparison adds 0 or 1, so the sum counts the lines with an outgoing arrow.
    for (const auto& l : Lines(r.err)) sent += l.find(" -> ") != std::string::npos;
    // Two identification queries, then hold on, the 22 values and hold off.
    EXPECT_EQ(sent, 2 + 24);
}

TEST(CliEndToEnd, PortProblemsExitWithTwo) {
    RunResult r = Cli({"--port", "/dev/no-such-tty", "identify"});
    EXPECT_EQ(r.exitCode, 2);
    ASSERT_EQ(Lines(r.err).size(), 1u) << r.err;
    EXPECT_NE(r.err.find("cannot open port /dev/no-such-tty"), std::string::npos) << r.err;

    // The line goes away in the middle of a read.
    SimProcess sim({"--hang-up-after", "6"});
    r = Cli({"--port", sim.Port(), "read", "--index", "1"});
    EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
    // The values read before the line was lost are not printed, so a script cannot take half a
    // setting for a whole one.
    EXPECT_TRUE(r.out.empty());
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    // Said as what it is, whatever call the platform's error came from.
    EXPECT_EQ(r.err.rfind("trevok-cli: lost the line to the box on " + sim.Port() +
                              ": the device went away or hung up",
                          0),
              0u)
        << r.err;
}

TEST(CliEndToEnd, SilentBoxExitsWithThree) {
    SimProcess mute({"--silent-after", "0"});
    RunResult r = Cli({"--port", mute.Port(), "identify"});
    EXPECT_EQ(r.exitCode, 3);
    // The complete text, so it also proves that the tool gave up at the first query instead of
    // going on to the model.
    EXPECT_EQ(r.err,
              "trevok-cli: the box did not answer the output resolution query within 2000 ms\n");

    // Answers identification and four reads, then stops.
    SimProcess tired({"--silent-after", "6"});
    TempDir dir;
    const std::string out = dir.Path("never.qlx");
    r = Cli({"--port", tired.Port(), "read", "--index", "1", "-o", out});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    // TV1's four corners use up the four answered reads, so the fifth one, TV2's top-left X, is
    // the one that must be named.
    EXPECT_NE(r.err.find("read TV2 top-left X in index 1"), std::string::npos) << r.err;
    // An incomplete read must not leave a file, not even an empty one.
    EXPECT_FALSE(Exists(out));

    // Two answers cover the identification, so the silence meets the profile command itself.
    SimProcess late({"--silent-after", "2"});
    r = Cli({"--port", late.Port(), "profile", "load", "1"});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.err.find("did not answer the profile load"), std::string::npos) << r.err;
}

// A reply just inside the 2000 ms is waited for, one just past it is not. The box sends the
// reply before the measured wait at a known point of a second, where a coarse timer of this Qt
// would fire about 100 ms early (175 ms in) or late (325 ms in); see SerialLinkTest.
TEST(CliEndToEnd, RepliesAroundTheTimeOut) {
    // The wait for the model reply starts on the output-mode reply, after the query and its
    // 30 ms pause: the reply comes 1920 ms into that wait, which starts about 175 ms in.
    SimProcess slow(
        {"--phase-frame", "1", "--phase", "145", "--only-frame", "2", "--delay", "1950"});
    // The figures add up as follows: 145 plus the 30 ms pause puts the start at 175 ms into the
    // second, and 1950 minus 30 leaves a reply at 1920 ms, 80 ms before the limit. A timer firing
    // 100 ms early would miss it.
    RunResult r = Cli({"--port", slow.Port(), "identify"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Model 100"), std::string::npos) << r.out;

    // The read starts on the model reply.
    SimProcess late(
        {"--phase-frame", "2", "--phase", "325", "--only-frame", "3", "--delay", "2080"});
    r = Cli({"--port", late.Port(), "read", "--index", "1"});
    EXPECT_EQ(r.exitCode, 3) << r.out << r.err;
    // The identification got its answers in time, so the message has to name the first read.
    EXPECT_NE(r.err.find("no reply within 2000 ms to read TV1 top-left X in index 1"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
}

// Refusals to open, seen by a user without rights: what the platform said, plus the one thing
// that helps when there is one. The device node is a pseudo-terminal set up like a real port.
TEST(CliEndToEnd, OpenRefusalsTellAnUnprivilegedUserWhatHelps) {
    // Changing the owner of a device node and starting a program as another user both need root,
    // so the test is skipped without it.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to set up the device node and to drop rights";
    const std::string setpriv = Exists("/usr/bin/setpriv") ? "/usr/bin/setpriv" : "/bin/setpriv";
    // Clearing the supplementary groups matters: if the child kept a group that owns the port, the
    // open could succeed.
    const std::vector<std::string> drop = {"--reuid=nobody", "--regid=nogroup", "--clear-groups"};
    auto asNobody = [&](std::vector<std::string> args) {
        // Puts the options in front, so setpriv takes what follows as the command to run.
        args.insert(args.begin(), drop.begin(), drop.end());
        return testing::Run(setpriv, args);
    };
    // Tries the drop with a harmless command first. An answer of 0 would mean the child is still
    // root, and root would not meet the refusals tested here.
    const RunResult probe = asNobody({"/usr/bin/id", "-u"});
    if (probe.exitCode != 0 || probe.out.empty() || probe.out == "0\n")
        GTEST_SKIP() << "cannot drop to nobody with setpriv: " << probe.err;
    const group* dialout = getgrnam("dialout");
    if (!dialout) GTEST_SKIP() << "no group dialout on this machine";

    struct Row {
        const char* what;
        gid_t group;
        mode_t mode;
        bool heldExclusively;  // by another program, as a serial program holds its port
        std::string text;      // after the port path; {port} stands for it
    };
    // The hint about the group appears only where joining it would help: the group must have
    // access, which 0600 denies, and group root gets no such advice. The last row lets everybody
    // in by mode, so its refusal comes from the holder alone.
    const Row rows[] = {
        {"the usual case", dialout->gr_gid, 0660, false,
         "Permission denied. Add your user to the group 'dialout' that owns {port}, then log in "
         "again."},
        {"group root", 0, 0660, false, "Permission denied"},
        {"root only", dialout->gr_gid, 0600, false, "Permission denied"},
        {"in use", 0, 0666, true,
         "Device or resource busy. Another program holds {port}; close it there, then connect "
         "again."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SimProcess box;
        ASSERT_FALSE(box.Port().empty());
        ASSERT_EQ(chown(box.Port().c_str(), 0, row.group), 0);
        ASSERT_EQ(chmod(box.Port().c_str(), row.mode), 0);
        int holder = -1;
        if (row.heldExclusively) {
            // O_NOCTTY keeps the port from becoming this process's controlling terminal, and
            // O_NONBLOCK keeps the open from waiting on the line.
            holder = open(box.Port().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            ASSERT_GE(holder, 0);
            // From here on further opens fail as busy, except for a privileged process, which is
            // one more reason to run the tool as nobody. The descriptor must stay open until the
            // tool has finished.
            ASSERT_EQ(ioctl(holder, TIOCEXCL), 0);
        }
        const RunResult r = asNobody({kCli, "--port", box.Port(), "identify"});
        if (holder >= 0) close(holder);
        std::string text = row.text;
        // The row's text is constant and the port differs per box, so the path is put into a copy.
        // The placeholder is six characters long.
        if (const auto at = text.find("{port}"); at != std::string::npos)
            text.replace(at, 6, box.Port());
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.err, "trevok-cli: cannot open port " + box.Port() + ": " + text + "\n");
    }
}

TEST(CliEndToEnd, FileProblemsExitWithFourAndTouchNothing) {
    // Verbose makes the simulator log the frames it gets, which the check after Stop depends on.
    SimProcess sim({"--verbose"});
    TempDir dir;

    RunResult r = Cli({"--port", sim.Port(), "write", "--index", "1", dir.Path("missing.qlx")});
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;

    const std::string shortFile = dir.Path("short.qlx");
    // Cut in the middle of the values: 60 bytes leave 11 of the 22 whole.
    WriteFile(shortFile, SettingFile(kSample).substr(0, 60));
    r = Cli({"--port", sim.Port(), "write", "--index", "1", shortFile});
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_NE(r.err.find("holds 11 of the 22 values"), std::string::npos) << r.err;
    EXPECT_EQ(Cli({"show", shortFile}).exitCode, 4);
    WriteFile(shortFile, "");
    r = Cli({"--port", sim.Port(), "write", "--index", "1", shortFile});
    EXPECT_NE(r.err.find("holds 0 of the 22 values (0 bytes;"), std::string::npos) << r.err;

    // The box never saw a frame from the refused writes.
    EXPECT_EQ(sim.Stop().find("frame "), std::string::npos);

    // The first simulator has been stopped, so the read tests need a new one.
    SimProcess box;
    r = Cli({"--port", box.Port(), "read", "--index", "1", "-o", dir.Path("no-dir/x.qlx")});
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    // The table is withheld when the save fails, although the read itself worked.
    EXPECT_TRUE(r.out.empty());

    // A failed save leaves an existing file as it was.
    const std::string kept = dir.Path("kept.qlx");
    WriteFile(kept, "old");
    // Without the write right on the folder no file can be created in it, while the old one stays
    // readable.
    std::filesystem::permissions(
        dir.Path(""), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    r = Cli({"--port", box.Port(), "read", "--index", "1", "-o", kept});
    // Given back before the checks, so the old file can be examined and the folder can be removed
    // whatever they find.
    std::filesystem::permissions(dir.Path(""), std::filesystem::perms::owner_all);
    // Root passes the permission bits, so the save may succeed there and the outcome says nothing.
    if (geteuid() != 0) {
        EXPECT_EQ(r.exitCode, 4);
        EXPECT_EQ(ReadFile(kept), "old");
    }
}

TEST(CliEndToEnd, FifosAreRefusedWithoutWaiting) {
    TempDir dir;
    const std::string fifo = dir.Path("pipe.qlx");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Reading a FIFO waits for a writer; the time limit turns such a hang into a failure.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"show", fifo},
                                               {"--port", "sim", "write", "--index", "1", fifo},
                                               {"--port", "sim", "verify", "--index", "1", fifo}}) {
        // No writer ever opens the pipe, so a tool that waited for one would run into these 5
        // seconds.
        const RunResult r = testing::Run(kCli, args, 5000);
        EXPECT_EQ(r.exitCode, 4) << args[args.size() - 2];
        EXPECT_EQ(r.err, "trevok-cli: Cannot open file " + fifo + "\n");
    }
}

TEST(CliEndToEnd, ReadOutputLeavesAProtectedFile) {
    // As an unprivileged user: root passes every permission bit.
    TempDir dir;
    const std::string kept = dir.Path("kept.qlx");
    WriteFile(kept, "old");
    // The file is read-only but its folder stays writable, so a save that renames a new file over
    // the old one would get through. The refusal has to come from the file's own mode.
    std::filesystem::permissions(kept, std::filesystem::perms(0444));
    std::string program = kCli;
    std::vector<std::string> args = {"--port", "sim", "read", "--index", "1", "-o", kept};
    if (geteuid() == 0) {
        // Folder and file go to the user the tool will run as. That leaves the file's mode as the
        // obstacle, and not a folder the user cannot enter.
        const trevok::testing::UserIds nobody = trevok::testing::UnprivilegedUser();
        trevok::testing::GiveTo(nobody, dir.Path(""));
        trevok::testing::GiveTo(nobody, kept);
        program = "/usr/bin/setpriv";
        // The tool's path comes last in the inserted part, so setpriv starts it with the arguments
        // that already follow.
        args.insert(args.begin(),
                    {"--reuid=" + std::to_string(nobody.uid),
                     "--regid=" + std::to_string(nobody.gid), "--clear-groups", kCli});
    }
    const RunResult r = testing::Run(program, args);
    EXPECT_EQ(r.exitCode, 4) << r.err;
    EXPECT_NE(r.err.find("trevok-cli: Cannot create file " + kept + "\n"), std::string::npos)
        << r.err;
    EXPECT_EQ(ReadFile(kept), "old");
    // The mode has to survive too: making the file writable for the attempt would show here.
    EXPECT_EQ(std::filesystem::status(kept).permissions(), std::filesystem::perms(0444));
}

}  // namespace
}  // namespace trevok::cli::testing

namespace trevok::cli::testing {
namespace {

// One JSON object, valid UTF-8, ending in a newline; returns it parsed.
QJsonObject OneJsonObject(const std::string& out) {
    EXPECT_FALSE(out.empty());
    // Returns early because back() on an empty string is undefined, and ASSERT cannot be used in a
    // function that returns a value.
    if (out.empty()) return {};
    EXPECT_EQ(out.back(), '\n') << out;
    // The decoder remembers whether it met a bad sequence, so the text is decoded for that flag
    // alone and the result thrown away.
    QStringDecoder utf8(QStringDecoder::Utf8);
    (void)QString(utf8(QByteArray::fromStdString(out)));
    EXPECT_FALSE(utf8.hasError()) << "not UTF-8: " << out;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(out), &error);
    // The parser also reports text after the end of the document, so two objects in a row fail
    // here.
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << out;
    EXPECT_TRUE(doc.isObject()) << out;
    return doc.object();
}

TEST(CliEndToEnd, JsonIsValidForAnyInputAndErrorsAreJsonToo) {
    TempDir dir;
    const std::string oddName = dir.Path("hall-\xff\xfe-\"q\"\\.qlx");  // not UTF-8, quotes
    WriteFile(oddName, SettingFile(kSample));

    RunResult r = Cli({"--json", "show", oddName});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    QJsonObject o = OneJsonObject(r.out);
    EXPECT_EQ(o.value("values").toObject().value("LT").toInt(), 480);
    // Quotes and backslash must come back unchanged after parsing, which shows that they were
    // escaped in the output.
    EXPECT_TRUE(o.value("file").toString().contains(QStringLiteral("\"q\"\\")));

    struct Case {
        std::vector<std::string> args;
        int status;
    };
    // One failure each from a file, the command line and a port. The first name has a byte that
    // opens a two-byte character followed by one that cannot continue it.
    const Case failures[] = {
        {{"--json", "show", dir.Path("missing-\xc3\x28.qlx")}, 4},
        {{"--json", "--port", "sim", "fly"}, 1},
        {{"--json", "--port", dir.Path("no-such-port"), "identify"}, 2},
    };
    for (const Case& c : failures) {
        r = Cli(c.args);
        EXPECT_EQ(r.exitCode, c.status) << r.err;
        o = OneJsonObject(r.out);
        // The status in the JSON must match the status of the process.
        EXPECT_EQ(o.value("exitStatus").toInt(), c.status) << r.out;
        EXPECT_FALSE(o.value("error").toString().isEmpty()) << r.out;
        EXPECT_NE(r.err.find("trevok-cli: "), std::string::npos) << "the human line stays";
    }

    // Without --json, an error is no JSON.
    r = Cli({"show", dir.Path("missing.qlx")});
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_TRUE(r.out.empty()) << r.out;

    // A line break in a file name does not split the message.
    const std::string broken = dir.Path("hall\nwest.qlx");
    WriteFile(broken, "KVDQLX");
    // One file exists with unusable content and the other does not exist, so two different
    // messages have to escape the name.
    for (const std::string& name : {broken, dir.Path("gone\nmissing.qlx")}) {
        r = Cli({"show", name});
        EXPECT_EQ(r.exitCode, 4);
        // The single line break is the one that ends the message.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find("\\x0A"), std::string::npos) << r.err;
    }
}

// A name that is valid UTF-8 without control characters (but line breaks).
bool HarmlessText(const std::string& text) {
    // The text is decoded before the characters are examined, because the control characters from
    // 0x80 to 0x9F take two bytes in UTF-8. Escape (0x1B) fails the test, and so does 0x9B; a
    // letter such as 0xE4 passes.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8(QByteArray::fromStdString(text));
    if (utf8.hasError()) return false;
    for (const QChar c : decoded)
        if ((c.unicode() < 0x20 && c != u'\n') || (c.unicode() >= 0x7f && c.unicode() <= 0x9f))
            return false;
    return true;
}

// Port names with a control character or a byte that is not UTF-8, as links to two boxes: every
// JSON line parses and names its port, and text shows the names escaped.
TEST(CliEndToEnd, OddPortNamesGiveValidJsonAndHarmlessText) {
    SimProcess a, b;
    ASSERT_FALSE(a.Port().empty());
    ASSERT_FALSE(b.Port().empty());
    TempDir dir;
    // The first name carries an escape sequence and a bell, the second a byte that occurs nowhere
    // in UTF-8. The next line adds a valid name outside ASCII, which has to be shown as it is.
    const std::string screen = dir.Path("box\x1b[2J\x07"), stray = dir.Path("box-\xff");
    const std::string other = dir.Path("box-\xc3\xa4");
    ASSERT_EQ(symlink(a.Port().c_str(), screen.c_str()), 0);
    // Box a has two names, but no command below uses both, so the two ports of one call lead to
    // different boxes.
    ASSERT_EQ(symlink(a.Port().c_str(), other.c_str()), 0);
    ASSERT_EQ(symlink(b.Port().c_str(), stray.c_str()), 0);

    RunResult r = Cli({"--json", "--port", other, "--port", stray, "identify"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    QStringList ports;
    for (const std::string& line : Lines(r.out)) {
        // Lines removed the line break that OneJsonObject insists on, so it is added again.
        const QJsonObject o = OneJsonObject(line + "\n");
        EXPECT_EQ(o.value("model").toInt(), 100) << line;
        ports << o.value("port").toString();
    }
    // Sorted so that the order in which the two boxes are reported does not matter.
    ports.sort();
    // JSON cannot carry the stray byte, so it appears as the replacement character U+FFFD; the
    // text output below shows it as \xFF instead.
    EXPECT_EQ(ports, (QStringList{QString::fromStdString(other),
                                  QString::fromStdString(dir.Path("box-\ufffd"))}));

    r = Cli({"--port", other, "--port", stray, "identify"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(HarmlessText(r.out)) << r.out;
    EXPECT_NE(r.out.find(other + ": Model 100"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(dir.Path("box-\\xFF") + ": Model 100"), std::string::npos) << r.out;

    // A name with a control character names no port the serial layer may be handed.
    for (const auto& args :
         {std::vector<std::string>{"--port", screen, "identify"},
          std::vector<std::string>{"--port", stray, "--port", screen, "identify", "--json"}}) {
        r = Cli(args);
        // Status 1 and not 2: the name is turned down as an argument, even when a usable port
        // stands beside it.
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(HarmlessText(r.err)) << r.err;
        EXPECT_NE(r.err.find("control character (0x1B)"), std::string::npos) << r.err;
    }

    // Failures too, with one port or several.
    const std::string gone = dir.Path("gone\xc3");
    for (const auto& args :
         {std::vector<std::string>{"--port", gone, "identify"},
          std::vector<std::string>{"--port", gone, "--port", other, "identify"}}) {
        r = Cli(args);
        // One port that cannot be opened is enough for status 2, although the other box could be
        // reached.
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(HarmlessText(r.err)) << r.err;
        EXPECT_NE(r.err.find("gone\\xC3"), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace trevok::cli::testing
