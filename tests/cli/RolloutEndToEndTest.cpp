// Backup, restore and safety copies of trevok-cli against trevok-box-sim processes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CutOff.h"
#include "ProcessRunner.h"

namespace trevok::cli::testing {
namespace {

const std::string kCli = TREVOK_CLI_PATH;

// Allows a minute, twice Run's default: by the frame counts noted further down, a restore of ten
// indices takes 2 + 10 x 46 = 462 frames.
RunResult Cli(const std::vector<std::string>& args) { return Run(kCli, args, 60000); }

// Different values for every index, all within a 1920 x 1080 box's ranges.
std::vector<std::int32_t> Sample(int index) {
    // The values at positions 0, 2 and 16 move with the index: index 1 has 11, 1899 and 149, index
    // 2 has 12, 1898 and 148. An index stored or read in the wrong place therefore shows up in a
    // comparison. The two loop values at the end must stay equal for all indices, or the last
    // index restored would change them for the others.
    return {
        10 + index, 20,  1900 - index, 30,  40,          50, 1800, 60, 70, 80, 1700, 90,
        100,        110, 1600,         120, 150 - index, 75, 33,   66, 4,  480};  // loop values are
                                                                                  // the box's, not
                                                                                  // an index's
}

// Pads to two digits: 9 gives INDEX09.QLX and 10 gives INDEX10.QLX.
std::string IndexFile(int i) { return (i < 10 ? "INDEX0" : "INDEX") + std::to_string(i) + ".QLX"; }

// The frames a sim printed with --verbose, without their numbers.
std::vector<std::string> Frames(const std::string& err) {
    std::vector<std::string> frames;
    // Same loop as SimFrames in ProcessRunner.cpp; a change to the sim's line format has to reach
    // both.
    for (std::size_t at = 0, nl; (nl = err.find('\n', at)) != std::string::npos; at = nl + 1) {
        const std::string line = err.substr(at, nl - at);
        if (line.rfind("frame ", 0) == 0) frames.push_back(line.substr(line.find(": ") + 2));
    }
    return frames;
}

// Points XDG_DATA_HOME at a test's own folder, so safety copies land there and not in the user's
// data. Run hands its environment to the child, so this object must exist before the Cli call and
// outlive it. The variable belongs to the whole process, so two of these must not overlap on
// different threads.
class ScopedDataHome {
public:
    explicit ScopedDataHome(const std::string& dir) {
        if (const char* old = std::getenv("XDG_DATA_HOME")) old_ = old;
        setenv("XDG_DATA_HOME", dir.c_str(), 1);
    }
    ~ScopedDataHome() {
        // old_ is empty both when the variable was unset and when it was set to nothing. Unsetting
        // it suits both, as the XDG rules treat the two alike.
        if (old_.empty())
            unsetenv("XDG_DATA_HOME");
        else
            setenv("XDG_DATA_HOME", old_.c_str(), 1);
    }

private:
    std::string old_;
};

std::vector<std::string> SafetyCopies(const std::string& dataHome) {
    std::vector<std::string> files;
    // With the error code, a backups folder that does not exist gives an empty list instead of an
    // exception, which is how tests see that no copy was taken. Directory order is not fixed, so
    // callers sort when they need a certain copy.
    std::error_code ec;
    for (const auto& e :
         std::filesystem::directory_iterator(dataHome + "/trevok-align/backups", ec))
        files.push_back(e.path().string());
    return files;
}

// Sends ten different setting files to one sim and reads them back in a second run of the tool.
// The sim process holds the values between the two runs, so equal bytes prove both directions and
// the file format at once.
TEST(CliRollout, RestoreThenBackupGivesBackEveryIndexByteForByte) {
    SimProcess sim;
    ASSERT_FALSE(sim.Port().empty());
    TempDir dir;
    std::filesystem::create_directory(dir.Path("in"));
    for (int i = 1; i <= 10; ++i) WriteFile(dir.Path("in/" + IndexFile(i)), SettingFile(Sample(i)));

    RunResult r = Cli({"--port", sim.Port(), "restore", dir.Path("in")});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Restored index 10 from "), std::string::npos) << r.out;

    r = Cli({"--port", sim.Port(), "backup", dir.Path("out/new")});  // created with its parent
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(ReadFile(dir.Path("out/new/" + IndexFile(i))), SettingFile(Sample(i))) << i;
    const std::string box = ReadFile(dir.Path("out/new/BOX.TXT"));
    EXPECT_NE(box.find("Resolution=1920x1080\n"), std::string::npos) << box;
    EXPECT_NE(box.find("Model=100\n"), std::string::npos) << box;
    EXPECT_NE(box.find("Port=" + sim.Port() + "\n"), std::string::npos) << box;
    // The time differs from run to run, so the check stops after the century of the year.
    EXPECT_NE(box.find("Time=20"), std::string::npos) << box;
}

TEST(CliRollout, RestoreWritesOnlyThePresentIndicesAndReportsADifference) {
    // The single-output box keeps TV1 only; a file whose TV2 differs still restores cleanly,
    // and a value the box clamps shows up as a difference with exit 5.
    SimProcess sim({"--output-mode", "1", "--model", "105", "--verbose"});
    TempDir dir;
    std::filesystem::create_directory(dir.Path("in"));
    std::vector<std::int32_t> wide = Sample(4);
    wide[2] = 1900;  // TRX1 beyond the 1280-wide output
    WriteFile(dir.Path("in/INDEX04.QLX"), SettingFile(wide));
    // A file with a foreign name in the folder must neither be restored nor make the restore fail.
    WriteFile(dir.Path("in/README"), "not ours");

    const RunResult r = Cli({"--port", sim.Port(), "--json", "restore", dir.Path("in")});
    EXPECT_EQ(r.exitCode, 5) << r.out << r.err;
    EXPECT_NE(r.out.find("\"equal\": false"), std::string::npos) << r.out;
    // The box cut 1900 down to the width of its output, 1280, and the read back after the write
    // finds it. The report names the field with both numbers.
    EXPECT_NE(r.out.find("{\"field\": \"TRX1\", \"file\": 1900, \"box\": 1280}"), std::string::npos)
        << r.out;
    // Every corner frame (read or write) went to index 4, letter D; TV1 only.
    int corners = 0;
    // In a corner frame, position 3 is the corner letter, 4 the index and 5 the output: S00XDA is
    // index 4 on TV1. V also begins the warp frames, but those have R or P at position 4, outside
    // A to J, so the test on that letter leaves them out.
    for (const std::string& f : Frames(sim.Stop()))
        if (f.size() > 6 && std::string("XYUV").find(f[3]) != std::string::npos && f[4] >= 'A' &&
            f[4] <= 'J') {
            EXPECT_EQ(f.substr(4, 2), "DA") << f;
            ++corners;
        }
    // Four corner values of TV1 (X, Y, U, V), each written once and read back once, make 8. Frames
    // for another output would raise the count.
    EXPECT_EQ(corners, 8);
}

// One sim serves all four refused runs and is asked for its frames at the end. None may have
// arrived, not even the identification, so folders have to be checked before the port is used.
TEST(CliRollout, RefusedFoldersTouchNoBox) {
    SimProcess sim({"--verbose"});
    TempDir dir;
    std::filesystem::create_directory(dir.Path("bad"));
    WriteFile(dir.Path("bad/INDEX01.QLX"), SettingFile(Sample(1)));
    // 60 bytes are the 16-byte header and 44 bytes of values, 4 bytes each, hence the 11 of 22 in
    // the message.
    WriteFile(dir.Path("bad/INDEX02.QLX"), SettingFile(Sample(2)).substr(0, 60));
    WriteFile(dir.Path("bad/INDEX03.QLX"), "");
    std::filesystem::create_directory(dir.Path("empty"));
    WriteFile(dir.Path("plain"), "a file, not a folder");

    RunResult r = Cli({"--port", sim.Port(), "restore", dir.Path("bad")});
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_NE(r.err.find("INDEX02.QLX holds 11 of the 22 values"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("INDEX03.QLX holds 0 of the 22 values"), std::string::npos) << r.err;
    // The whole file is not complained about, yet it is not written either: one bad file stops the
    // entire restore.
    EXPECT_EQ(r.err.find("INDEX01"), std::string::npos) << r.err;

    r = Cli({"--port", sim.Port(), "restore", dir.Path("empty")});
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_NE(r.err.find("holds none of INDEX01.QLX to INDEX10.QLX"), std::string::npos) << r.err;

    r = Cli({"--port", sim.Port(), "restore", dir.Path("missing")});
    EXPECT_EQ(r.exitCode, 4) << r.err;

    // The parent of the new folder is a plain file, so creating it fails even for root, whom
    // permissions would not stop.
    r = Cli({"--port", sim.Port(), "backup", dir.Path("plain/sub")});
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_NE(r.err.find("Cannot create folder"), std::string::npos) << r.err;

    EXPECT_TRUE(Frames(sim.Stop()).empty());
}

// Records a plain write and a plain read on sims of their own, then looks for the same frames,
// read first and write after, in a run with --backup-first. The copies on disk are compared with
// what the box held before each overwrite.
TEST(CliRollout, SafetyCopyHoldsTheOldValuesAndIsOnlyTakenWhenAsked) {
    TempDir dir;
    ScopedDataHome home(dir.Path("data"));
    const std::string first = dir.Path("first.qlx"), second = dir.Path("second.qlx");
    WriteFile(first, SettingFile(Sample(1)));
    WriteFile(second, SettingFile(Sample(2)));

    // Off: the write is the write alone, and nothing is kept.
    SimProcess plain({"--verbose"});
    ASSERT_EQ(Cli({"--port", plain.Port(), "write", "--index", "3", first}).exitCode, 0);
    const std::vector<std::string> writeOnly = Frames(plain.Stop());
    EXPECT_TRUE(SafetyCopies(dir.Path("data")).empty());

    SimProcess sim({"--verbose"});
    ASSERT_EQ(Cli({"--port", sim.Port(), "write", "--index", "3", first}).exitCode, 0);
    const std::size_t before = Frames(sim.Stop()).size();
    SimProcess again({"--verbose"});
    ASSERT_EQ(Cli({"--port", again.Port(), "read", "--index", "3"}).exitCode, 0);
    const std::vector<std::string> readOnly = Frames(again.Stop());
    // Two plain writes on fresh sims must take the same number of frames. The slice further down
    // counts on that when it skips the first write on the third box by this length.
    EXPECT_EQ(before, writeOnly.size());

    // On: a normal read of the index, then the same write; the copy holds what the box had.
    SimProcess box({"--verbose"});
    ASSERT_EQ(Cli({"--port", box.Port(), "write", "--index", "3", first}).exitCode, 0);
    // The box holds the first file's values by now, so the copy must equal Sample(1) and not the
    // file being written.
    RunResult r = Cli({"--port", box.Port(), "--backup-first", "write", "--index", "3", second});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto copies = SafetyCopies(dir.Path("data"));
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(ReadFile(copies[0]), SettingFile(Sample(1)));
    EXPECT_NE(r.out.find("Kept index 3 as it was in " + copies[0]), std::string::npos) << r.out;

    r = Cli({"--port", box.Port(), "--backup-first", "reset", "--index", "3"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    copies = SafetyCopies(dir.Path("data"));
    ASSERT_EQ(copies.size(), 2u);
    // Sorting puts the older copy first only because the name of a later copy sorts after that of
    // an earlier one. Change the naming and copies[1] may no longer be the one taken before the
    // reset.
    std::sort(copies.begin(), copies.end());
    EXPECT_EQ(ReadFile(copies[1]), SettingFile(Sample(2)));

    // The wire of the second write: identification, the read frames, then the write frames.
    const std::vector<std::string> all = Frames(box.Stop());
    const std::size_t second0 = writeOnly.size();
    // A lower bound, as the frames of the reset follow. The 2 taken off are the identification,
    // which a run with a safety copy sends once although the separate read and write each sent it.
    ASSERT_GE(all.size(), second0 + readOnly.size() + writeOnly.size() - 2);
    std::vector<std::string> expected(readOnly.begin(), readOnly.end());
    // The first two frames of writeOnly are its identification; readOnly has already supplied that
    // part.
    expected.insert(expected.end(), writeOnly.begin() + 2, writeOnly.end());
    const std::vector<std::string> got(all.begin() + static_cast<long>(second0),
                                       all.begin() + static_cast<long>(second0 + expected.size()));
    // Write frames carry the file's values; compare the commands only.
    ASSERT_EQ(got.size(), expected.size());
    // Six characters name the command and leave out its value: the first write sent S00XCA0011 for
    // the top-left X, the second S00XCA0012, and both count as S00XCA.
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i].substr(0, 6), expected[i].substr(0, 6)) << i;
}

// Two ways for the copy to fail: the data folder cannot be created, or the backups folder is open
// to others. In both the write has to be given up before its first frame, with the reason on
// stderr.
TEST(CliRollout, NoSafetyCopyMeansNoOverwrite) {
    TempDir dir;
    const std::string in = dir.Path("in.qlx");
    WriteFile(in, SettingFile(Sample(5)));
    WriteFile(dir.Path("data"), "a file where the data folder should be");
    // A folder others may write: they could swap or remove the copies.
    std::filesystem::create_directories(dir.Path("shared/trevok-align/backups"));
    // Set explicitly because the umask would take bits away from a newly created folder, and the
    // message expects 0777 exactly.
    std::filesystem::permissions(dir.Path("shared/trevok-align/backups"),
                                 std::filesystem::perms::all);
    const struct {
        std::string dataHome, why;
    } cases[] = {
        {dir.Path("data"), "Cannot create folder"},
        {dir.Path("shared"), "may be written by others (mode 0777); it is not used"},
    };
    for (const auto& c : cases) {
        ScopedDataHome home(c.dataHome);
        SimProcess sim({"--verbose"});
        const RunResult r =
            Cli({"--port", sim.Port(), "--backup-first", "write", "--index", "2", in});
        EXPECT_EQ(r.exitCode, 4);
        EXPECT_NE(r.err.find("so it was not overwritten"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
        // The read for the copy ran; no frame wrote (a read has R after the letters).
        const auto frames = Frames(sim.Stop());
        // An empty list would let the loop below pass without checking anything.
        EXPECT_FALSE(frames.empty());
        for (const std::string& f : frames) {
            // Identification frames are left out. For the rest, position 6 tells a read from a
            // write: S00XBAR000 has R there, S00XBA0015 a digit and hold on, S00MMB+001, a plus
            // sign, so even a lone hold would fail the test.
            if (f.rfind("S00OPM", 0) != 0 && f.rfind("S00MDN", 0) != 0) {
                EXPECT_EQ(f[6], 'R') << f;
            }
        }
    }
    EXPECT_TRUE(SafetyCopies(dir.Path("shared")).empty());
}

// Another user plants a link in a shared backup folder; root's backup must not replace what it
// points at.
TEST(CliRollout, BackupFollowsNoLinkPlantedByAnotherUser) {
    // Changing to another user takes root, so an ordinary test run skips this.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to plant a link as another user";
    const std::string setpriv = Exists("/usr/bin/setpriv") ? "/usr/bin/setpriv" : "/bin/setpriv";
    auto asNobody = [&](std::vector<std::string> args) {
        // setpriv takes its own options first and treats what follows as the command, so they go
        // in front of the caller's arguments.
        args.insert(args.begin(), {"--reuid=nobody", "--regid=nogroup", "--clear-groups"});
        // The qualifier is needed: inside a test body the plain name Run finds the private member
        // of gtest's Test class first.
        return testing::Run(setpriv, args);
    };
    const RunResult probe = asNobody({"/usr/bin/id", "-u"});
    // The probe must print a user id other than 0. Otherwise root would own the planted link and
    // the test would check nothing.
    if (probe.exitCode != 0 || probe.out.empty() || probe.out == "0\n")
        GTEST_SKIP() << "cannot drop to nobody with setpriv: " << probe.err;

    TempDir dir;
    // mkdtemp makes the folder for its owner alone. The execute bits let nobody pass through to bk
    // without being able to list or change the folder itself.
    std::filesystem::permissions(dir.Path(""), std::filesystem::perms::owner_all |
                                                   std::filesystem::perms::group_exec |
                                                   std::filesystem::perms::others_exec);
    const std::string bk = dir.Path("bk"), victim = dir.Path("victim");
    std::filesystem::create_directory(bk);
    // Anyone may add entries, but the sticky bit lets a user remove or rename only their own,
    // unless they own the folder or are root.
    std::filesystem::permissions(
        bk, std::filesystem::perms::all | std::filesystem::perms::sticky_bit);  // like /tmp
    WriteFile(victim, "the victim's own contents");
    const RunResult planted = asNobody({"/usr/bin/ln", "-s", victim, bk + "/" + IndexFile(1)});
    ASSERT_EQ(planted.exitCode, 0) << planted.err;

    SimProcess sim;
    const RunResult r = Cli({"--port", sim.Port(), "backup", bk});
    EXPECT_EQ(r.exitCode, 4) << r.out << r.err;
    EXPECT_NE(r.err.find("Cannot create file " + bk + "/" + IndexFile(1) +
                         ": a symbolic link on its path belongs to another user"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(ReadFile(victim), "the victim's own contents");
    // The link must still be there as well: the backup neither wrote through it nor put a file in
    // its place.
    EXPECT_TRUE(std::filesystem::is_symlink(bk + "/" + IndexFile(1)));
}

// The sim falls silent in the middle of the second index. The report then has to separate the
// index that was finished, the one left half done with hold still on, and the copies that can undo
// both.
TEST(CliRollout, AFailedRestoreSaysWhatItLeftBehind) {
    TempDir dir;
    ScopedDataHome home(dir.Path("data"));
    std::filesystem::create_directory(dir.Path("in"));
    WriteFile(dir.Path("in/INDEX02.QLX"), SettingFile(Sample(2)));
    WriteFile(dir.Path("in/INDEX07.QLX"), SettingFile(Sample(7)));
    // Identification 2 frames; index 2: copy read 22, write 24, read back 22; index 7: copy
    // read 22, then hold on and TLX1, TLY1, TRX1 answered, TRY1 sent but never answered.
    SimProcess sim({"--silent-after", std::to_string(2 + 68 + 22 + 4)});
    // 68 is 22 + 24 + 22 for index 2, and a write's 24 are hold on, 22 values and hold off. The
    // sim thus stops answering after 2 + 68 + 22 + 4 = 96 frames.
    const RunResult r =
        Cli({"--port", sim.Port(), "--json", "--backup-first", "restore", dir.Path("in")});
    EXPECT_EQ(r.exitCode, 3) << r.out << r.err;
    // Three values were answered and the fourth was sent without an answer. It counts as written
    // because the box may have taken it.
    EXPECT_NE(r.err.find("; index 7: 4 of 22 values written, hold off not sent\n"),
              std::string::npos)
        << r.err;
    auto copies = SafetyCopies(dir.Path("data"));
    // The copy of index 7 was taken before its write began, so it is there even though that write
    // failed.
    ASSERT_EQ(copies.size(), 2u);
    // filesKept lists the copies in the order they were taken; sorting by name has to give the
    // same order for the text below to match.
    std::sort(copies.begin(), copies.end());
    EXPECT_NE(
        r.out.find("\"exitStatus\": 3, \"done\": {\"indicesWritten\": [2], \"filesKept\": [\"" +
                   copies[0] + "\", \"" + copies[1] +
                   "\"], \"partlyWritten\": {\"index\": 7, \"valuesWritten\": 4, "
                   "\"values\": 22, \"holdOffSent\": false}}}\n"),
        std::string::npos)
        << r.out;
}

// A line that goes away at any point of a write or restore: the box may hold new values, and
// what the tool says has to tell which.
TEST(CliRollout, ALostLineSaysWhichIndicesWereWrittenAndWhichNot) {
    TempDir dir;
    WriteFile(dir.Path("one.qlx"), SettingFile(Sample(3)));
    std::filesystem::create_directory(dir.Path("in"));
    WriteFile(dir.Path("in/INDEX02.QLX"), SettingFile(Sample(2)));
    WriteFile(dir.Path("in/INDEX07.QLX"), SettingFile(Sample(7)));
    // How hangUpAt leads to the text: after 2 frames just the identification is through, so
    // nothing was touched. 2 + 7 adds hold on and 6 values. 2 + 24 + 5 finishes the write of index
    // 2 but only 5 of its 22 read-back frames. 2 + 46 + 7 finishes index 2 with its read back,
    // then gives index 7 hold on and 6 values.
    struct Case {
        std::vector<std::string> command;
        int hangUpAt;      // identification 2 frames; a write 24, a read back 22
        const char* says;  // the end of the message on stderr
        const char* done;  // the JSON object's "done"
    };
    // clang-format off
    const Case cases[] = {
        {{"write", "--index", "3", dir.Path("one.qlx")}, 2, "; not touched: index 3",
         R"({"indicesWritten":[],"filesKept":[],"notTouched":[3]})"},
        {{"write", "--index", "3", dir.Path("one.qlx")}, 2 + 7,
         "; index 3: 6 of 22 values written, hold off not sent",
         R"({"indicesWritten":[],"filesKept":[],"partlyWritten":{"index":3,"valuesWritten":6,"values":22,"holdOffSent":false}})"},
        {{"restore", dir.Path("in")}, 2 + 24 + 5,
         "; written, not read back: index 2; not touched: index 7",
         R"({"indicesWritten":[2],"filesKept":[],"notReadBack":[2],"notTouched":[7]})"},
        {{"restore", dir.Path("in")}, 2 + 46 + 7,
         "; written and read back: index 2; index 7: 6 of 22 values written, hold off not sent",
         R"({"indicesWritten":[2],"filesKept":[],"partlyWritten":{"index":7,"valuesWritten":6,"values":22,"holdOffSent":false}})"},
    };
    // clang-format on
    for (const Case& c : cases) {
        for (const bool json : {false, true}) {
            // A sim that has hung up is of no more use, so each run needs its own, and the
            // expected text has to be built from that run's port.
            SimProcess sim({"--hang-up-after", std::to_string(c.hangUpAt)});
            std::vector<std::string> args = {"--port", sim.Port()};
            if (json) args.push_back("--json");
            args.insert(args.end(), c.command.begin(), c.command.end());
            const RunResult r = Cli(args);
            SCOPED_TRACE(c.command.front() + " cut off at frame " + std::to_string(c.hangUpAt));
            // A lost line exits with 2, unlike a box that stays connected but silent, which gives
            // 3 in the test above.
            EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
            // The lost-line text alone, whichever call met the dead line first.
            const std::string says = "lost the line to the box on " + sim.Port() +
                                     ": the device went away or hung up" + c.says + "\n";
            // Two counts of written values are accepted, the one in the table and the variant from
            // OneValueFewer, because the point at which the tool notices the loss is not fixed.
            EXPECT_TRUE(r.err.find(says) != std::string::npos ||
                        r.err.find(testing::OneValueFewer(says)) != std::string::npos)
                << r.err;
            if (!json) continue;
            // All of stdout is parsed as one document. Any extra text around the object makes the
            // parse fail and leaves an empty object, which matches neither expected value.
            const QJsonObject last =
                QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
            // Comparing parsed objects ignores spacing and key order, so the table can use compact
            // JSON while the tool prints spaces.
            EXPECT_TRUE(
                last["done"].toObject() == QJsonDocument::fromJson(c.done).object() ||
                last["done"].toObject() ==
                    QJsonDocument::fromJson(testing::OneValueFewer(c.done).c_str()).object())
                << r.out;
        }
    }
}

}  // namespace
}  // namespace trevok::cli::testing

namespace trevok::cli::testing {
namespace {

// Writes one file to a lone box, then to eight boxes in a single call, and compares each box's
// frames with those of the lone one. Order, count and values must all match. A ninth port that
// does not exist must not disturb the other eight.
TEST(CliFleet, EightBoxesEachGetExactlyTheFramesOfASingleWrite) {
    TempDir dir;
    const std::string in = dir.Path("in.qlx");
    WriteFile(in, SettingFile(Sample(7)));
    SimProcess alone({"--verbose"});
    ASSERT_EQ(Cli({"--port", alone.Port(), "write", "--index", "6", in}).exitCode, 0);
    const std::vector<std::string> single = Frames(alone.Stop());
    ASSERT_FALSE(single.empty());

    // SimProcess can be neither copied nor moved, so the vector holds pointers.
    std::vector<std::unique_ptr<SimProcess>> boxes;
    std::string list = "\n";
    std::vector<std::string> args;
    for (int i = 0; i < 8; ++i) {
        boxes.push_back(std::make_unique<SimProcess>(std::vector<std::string>{"--verbose"}));
        ASSERT_FALSE(boxes.back()->Port().empty());
        // Four ports come from the command line and four from the list file, so both sources have
        // to be merged into one set of boxes.
        if (i < 4) {
            args.push_back("--port");
            args.push_back(boxes.back()->Port());
        } else {
            list += "  " + boxes.back()->Port() + "\n\n";  // blanks around are no part of a path
        }
    }
    const std::string missing = dir.Path("no-such-port");
    // As the last entry without a newline, this port shows that the end of the list is read too:
    // its error is expected below.
    list += missing;  // no newline at the end
    WriteFile(dir.Path("ports"), list);
    args.insert(args.end(), {"--ports-from", dir.Path("ports"), "write", "--index", "6", in});

    const RunResult r = Cli(args);
    EXPECT_EQ(r.exitCode, 2) << r.out << r.err;  // the missing port's status, the worst
    for (auto& box : boxes) {
        EXPECT_NE(r.out.find(box->Port() + ": Wrote " + in + " to index 6.\n"), std::string::npos)
            << r.out;
        // Stop gives the frames on its first call only, so it is called once per box. Port still
        // answers afterwards.
        EXPECT_EQ(Frames(box->Stop()), single) << box->Port();
    }
    EXPECT_NE(r.err.find("trevok-cli: " + missing + ": cannot open port"), std::string::npos)
        << r.err;
}

// Backed up at once, each box keeps a folder of its own; ports that would share one touch no box.
TEST(CliFleet, BackupKeepsEveryBoxInAFolderOfItsOwn) {
    SimProcess a, b;
    TempDir dir;
    std::filesystem::create_directory(dir.Path("in"));
    WriteFile(dir.Path("in/" + IndexFile(3)), SettingFile(Sample(3)));
    // Only the first box gets these values. The second keeps what it started with, so folders
    // swapped between the boxes would be noticed.
    ASSERT_EQ(Cli({"--port", a.Port(), "restore", dir.Path("in")}).exitCode, 0);

    const RunResult r = Cli({"--port", a.Port(), "--port", b.Port(), "backup", dir.Path("out")});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    // Rebuilds the tool's folder name from the port: the leading slash goes and the others become
    // underscores, so /dev/pts/5 gives out/dev_pts_5/.
    const auto folder = [&](const std::string& port) {
        std::string name = port.substr(1);
        std::replace(name.begin(), name.end(), '/', '_');
        return dir.Path("out/" + name + "/");
    };
    EXPECT_EQ(ReadFile(folder(a.Port()) + IndexFile(3)), SettingFile(Sample(3)));
    EXPECT_NE(ReadFile(folder(b.Port()) + IndexFile(3)), SettingFile(Sample(3)));
    // A complete setting file is 16 + 22 x 4 = 104 bytes, so all ten files are there and none is
    // cut short.
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(ReadFile(folder(b.Port()) + IndexFile(i)).size(), 104u) << i;
    EXPECT_NE(ReadFile(folder(b.Port()) + "BOX.TXT").find("Port=" + b.Port() + "\n"),
              std::string::npos);

    // Two devices whose paths give one folder name.
    std::filesystem::create_directories(dir.Path("links/x"));
    // links/x_y and links/x/y both end in links_x_y once slashes become underscores. They lead to
    // different boxes, so this is a clash of names and not one port given twice.
    std::filesystem::create_symlink(a.Port(), dir.Path("links/x_y"));
    std::filesystem::create_symlink(b.Port(), dir.Path("links/x/y"));
    // This port has no part in the clash, yet it must get no frame either: the whole call is
    // refused before any box is used.
    SimProcess watched({"--verbose"});
    const RunResult clash = Cli({"--port", dir.Path("links/x_y"), "--port", dir.Path("links/x/y"),
                                 "--port", watched.Port(), "backup", dir.Path("clash")});
    EXPECT_EQ(clash.exitCode, 1);
    EXPECT_NE(clash.err.find("would share the backup folder"), std::string::npos) << clash.err;
    // The refusal comes before the target folder is made, so nothing is left to clean up.
    EXPECT_FALSE(std::filesystem::exists(dir.Path("clash")));
    EXPECT_TRUE(Frames(watched.Stop()).empty());
}

// A reader that goes away early (| head -n 1) leaves no box half-written: every box writes all
// its values and keeps its safety copy, and the exit status is the boxes'.
TEST(CliFleet, AClosedPipeLeavesEveryBoxWrittenInFull) {
    TempDir dir;
    ScopedDataHome home(dir.Path("data"));
    const std::string in = dir.Path("in.qlx");
    WriteFile(in, SettingFile(Sample(4)));
    std::vector<std::unique_ptr<SimProcess>> boxes;
    std::vector<std::string> args = {"--trace", "--backup-first"};
    for (int i = 0; i < 3; ++i) {
        boxes.push_back(std::make_unique<SimProcess>());
        ASSERT_FALSE(boxes.back()->Port().empty());
        args.insert(args.end(), {"--port", boxes.back()->Port()});
    }
    args.insert(args.end(), {"write", "--index", "4", in});

    // 0 also shows that the tool outlived its failed writes. The helper starts it with SIGPIPE at
    // the default, and death by that signal would come back as 141.
    EXPECT_EQ(RunIntoClosedPipes(kCli, args, 60000), 0);
    // All boxes wrote the same index in the same call, so the copies need different names or one
    // would replace another.
    EXPECT_EQ(SafetyCopies(dir.Path("data")).size(), boxes.size());
    for (auto& box : boxes) {
        // With its output lost, the first call cannot tell what it did, so a second run with
        // working output compares each box with the file.
        const RunResult r = Cli({"--port", box->Port(), "verify", "--index", "4", in});
        EXPECT_EQ(r.exitCode, 0) << box->Port() << "\n" << r.out << r.err;
    }
    // A single box, its output and its failure lost alike.
    EXPECT_EQ(RunIntoClosedPipes(kCli, {"--trace", "--port", boxes[0]->Port(), "read", "--index",
                                        "4", "-o", dir.Path("out.qlx")}),
              0);
    // The file named by -o is a result of its own and must be complete although stdout had no
    // reader.
    EXPECT_EQ(ReadFile(dir.Path("out.qlx")), SettingFile(Sample(4)));
    // The error text has nowhere to go, but the status for a port that cannot be opened still
    // comes through.
    EXPECT_EQ(RunIntoClosedPipes(kCli, {"--port", dir.Path("missing"), "identify"}), 2);
}

// Covers a port given twice, on the command line and in a list, a list of blanks alone, and a list
// that does not exist. Each counts as wrong usage with status 1, and the sim named in two of the
// cases must see no frame.
TEST(CliFleet, PortListProblemsTouchNoBox) {
    SimProcess sim({"--verbose"});
    TempDir dir;
    WriteFile(dir.Path("twice"), sim.Port() + "\n" + sim.Port() + "\n");
    WriteFile(dir.Path("blank"), "\n  \n");
    const std::vector<std::vector<std::string>> cases = {
        {"--port", sim.Port(), "--port", sim.Port(), "identify"},
        {"--ports-from", dir.Path("twice"), "identify"},
        {"--ports-from", dir.Path("blank"), "identify"},
        {"--ports-from", dir.Path("missing"), "identify"},
    };
    for (const auto& args : cases) {
        const RunResult r = Cli(args);
        EXPECT_EQ(r.exitCode, 1) << args[1];
        // The first newline is also the last character, so the message is a single line.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;  // one line
    }
    EXPECT_TRUE(Frames(sim.Stop()).empty());

    // With --json, one object per box, each naming its port.
    SimProcess a, b;
    const RunResult r = Cli({"--json", "--port", a.Port(), "--port", b.Port(), "identify"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The port comes first in each object, ahead of outputMode, which is 2 for a sim started
    // without --output-mode.
    EXPECT_NE(r.out.find("{\"port\": \"" + a.Port() + "\", \"outputMode\": 2"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("{\"port\": \"" + b.Port() + "\", \"outputMode\": 2"), std::string::npos)
        << r.out;
}

}  // namespace
}  // namespace trevok::cli::testing
