/*
 * Checks how settings are saved to and loaded from files of a 16-byte header and 22 little-endian
 * 32-bit values. The fixture joins a temporary folder with the editor harness, so a test can set
 * values, save or hand-craft a file, load it, and then compare the setting and the log of what was
 * sent. Loading is lenient about headers, short files and trailing bytes, while the complete read
 * insists on all 22 values. Saving is tested for leaving the old file whole when it fails. Cases
 * that could block or that need another user run in a child process, which reports its problems as
 * text.
 */
#include "files/SettingFile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "setting/EditorHarness.h"
#include "support/ChildProcess.h"
#include "support/Must.h"

using namespace trevok;
using namespace trevok::testing;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Shifting the unsigned form gives the same bytes on any host and is well defined for negative
// values: 1000 becomes E8 03 00 00 and -1 becomes four FF bytes.
void AppendLE(Bytes& b, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}

// The header must supply at least 16 bytes, of which exactly 16 are taken. The number of values is
// free, so fewer than 22 make a short file.
Bytes FileWith(const char* header16, const std::vector<std::int32_t>& values) {
    Bytes b(header16, header16 + 16);
    for (std::int32_t v : values) AppendLE(b, v);
    return b;
}

// One byte longer than the header, and the extra zero at the end is not copied by FileWith.
const char kHeader[17] = {'K', 'V', 'D', 'Q', 'L', 'X', 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};

class SettingFile : public ::testing::Test, public EditorHarness {
protected:
    void SetUp() override {
        // mkdtemp writes the final name into this string, so it must be a modifiable buffer. The
        // folder is recorded only once it exists.
        std::string tmpl = (fs::temp_directory_path() / "settingfile-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override { fs::remove_all(dir); }

    // An empty name gives the folder itself with a slash at the end, which the failed-save test
    // uses as a target that cannot be a file.
    std::string Path(const std::string& name) const { return (dir / name).string(); }
    // Opening the stream this way truncates, so a test can write the same name again with shorter
    // content and no old bytes remain.
    void Write(const std::string& name, const Bytes& b) const {
        std::ofstream(Path(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }
    Bytes Read(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    // The position in the result is the position in the file: 0 is TLX1, 2 is TRX1, 21 is LT.
    // Tests change single entries by that number.
    std::vector<std::int32_t> Values() const {
        std::vector<std::int32_t> v;
        for (Field f : kAllFields) v.push_back(setting.GetValue(f));
        return v;
    }
    // The order of a directory listing is unspecified, so tests that expect several entries sort
    // the result first.
    std::vector<std::string> DirEntries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir))
            names.push_back(e.path().filename().string());
        return names;
    }

    fs::path dir;
};

}  // namespace

TEST_F(SettingFile, SaveWritesTheImageByteForByte) {
    const std::vector<std::int32_t> values = {1000, 2,  1919, 4,  5,  1080, 7,  8,  9, 10, 1920,
                                              12,   13, 14,   15, 16, 200,  25, 99, 0, 5,  600};
    for (int i = 0; i < kFieldCount; ++i)
        setting.SetValue(FieldAt(i), values[static_cast<std::size_t>(i)]);
    Must(SaveSettingFile(Path("a.QLX"), setting));

    // The header and the first value are spelled out by hand, so that the byte order is checked
    // against literal bytes and not only against AppendLE.
    Bytes expected = {'K',  'V',  'D',  'Q',  'L',  'X',  0x00, 0x00, 0x01, 0x00,
                      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE8, 0x03, 0x00, 0x00};  // 1000
    for (std::size_t i = 1; i < values.size(); ++i) AppendLE(expected, values[i]);
    EXPECT_EQ(Read("a.QLX"), expected);
    // 16 header bytes and 22 values of 4 bytes make 104.
    EXPECT_EQ(Read("a.QLX").size(), 104u);
    // The saved file is the sole entry, so the save left no temporary file beside it.
    EXPECT_EQ(DirEntries(), std::vector<std::string>{"a.QLX"});

    // Saving again replaces the file in full.
    setting.SetValue(Field::LT, 1);
    Must(SaveSettingFile(Path("a.QLX"), setting));
    EXPECT_EQ(Read("a.QLX").size(), 104u);
    // LT is value 21, so its lowest byte stands at 16 + 4 * 21 = 100.
    EXPECT_EQ(Read("a.QLX")[100], 1);
}

TEST_F(SettingFile, LoadAfterSaveChangesAndSendsNothing) {
    setting.SetValue(Field::TLX2, 300);
    setting.SetValue(Field::WPV, 75);
    Must(SaveSettingFile(Path("s.QLX"), setting));
    // Comes after the edits and the save, so that the log checked below concerns the load alone.
    GoRealTime();
    const auto before = Values();
    Must(LoadSettingFile(Path("s.QLX"), setting));
    EXPECT_EQ(Values(), before);
    EXPECT_EQ(log, EventLog{});
}

TEST_F(SettingFile, LoadSendsEachChangedValueInTableOrder) {
    Must(SaveSettingFile(Path("start.QLX"), setting));
    // The values are changed in the order TRY1, LT, TLX3, but the load is expected to send TRY1,
    // TLX3, LT. That tells the order of the table from the order of the edits.
    setting.SetValue(Field::TRY1, 40);
    setting.SetValue(Field::LT, 500);
    setting.SetValue(Field::TLX3, 60);
    GoRealTime();
    Must(LoadSettingFile(Path("start.QLX"), setting));
    EXPECT_EQ(Wire(), (EventLog{"S00VAA0000", "pause 60", "S00XAC0000", "pause 60", "S00MLT+000",
                                "pause 10"}));
    // The load must also reach the edit fields, not just the setting and the wire.
    EXPECT_EQ(view.EditText(Field::TRY1), "0");
    EXPECT_EQ(view.EditText(Field::LT), "0");
}

TEST_F(SettingFile, LoadClampsValuesAndIgnoresHeaderAndTrailingBytes) {
    std::vector<std::int32_t> values(22, 0);
    values[0] = 5000;  // TLX1 above MaxX
    values[2] = 1700;  // TRX1
    values[16] = 150;  // WRH
    values[21] = -1;   // LT
    // The text is exactly 16 characters long, so the values still start where a real header would
    // end.
    Bytes foreign = FileWith("not a setting!!!", values);
    foreign.insert(foreign.end(), 4000, 0x7F);
    Write("foreign.bin", foreign);
    Must(LoadSettingFile(Path("foreign.bin"), setting));
    EXPECT_EQ(setting.GetValue(Field::TLX1), 1920);
    EXPECT_EQ(setting.GetValue(Field::TRX1), 1700);
    EXPECT_EQ(setting.GetValue(Field::WRH), 150);
    // The file holds 0 for WRV, yet 25 is what the setting ends up with.
    EXPECT_EQ(setting.GetValue(Field::WRV), 25);
    EXPECT_EQ(setting.GetValue(Field::LT), 0);
    EXPECT_EQ(Read("foreign.bin"), foreign);  // a load never alters the file
    // The plain read gives the numbers as they stand in the file, so 5000 and -1 come back without
    // the limits that the load applies.
    EXPECT_EQ(Must(ReadSettingFileValues(Path("foreign.bin"))), values);
}

TEST_F(SettingFile, ShiftModeRunsTopLeftFirstThenTopRightTakesTheFileValue) {
    // The distances matter below: the first pair is 1800 apart in x and the second 10 apart in y.
    // Moving TLX1 to 200 would need TRX1 at 2000, beyond 1920, while moving TLY2 to 50 takes TRY2
    // to 60.
    setting.SetValue(Field::TLX1, 100);
    setting.SetValue(Field::TRX1, 1900);
    setting.SetValue(Field::TLY2, 10);
    setting.SetValue(Field::TRY2, 20);
    editors.ShiftModeClick(1, true);
    editors.ShiftModeClick(2, true);

    auto values = Values();
    values[0] = 200;   // TLX1 would push TRX1 to 2000: refused, back to the anchor
    values[2] = 1500;  // TRX1 from the file all the same
    values[5] = 50;    // TLY2 moves TRY2 along to 60 ...
    values[7] = 300;   // ... which the file then sets to 300
    Write("shift.QLX", FileWith(kHeader, values));

    GoRealTime();
    Must(LoadSettingFile(Path("shift.QLX"), setting));
    EXPECT_EQ(setting.GetValue(Field::TLX1), 100);
    EXPECT_EQ(setting.GetValue(Field::TRX1), 1500);
    EXPECT_EQ(setting.GetValue(Field::TLY2), 50);
    EXPECT_EQ(setting.GetValue(Field::TRY2), 300);
    // The anchors count from 0, so entry 1 belongs to the second pair. It follows the accepted
    // move of TLY2.
    EXPECT_EQ(setting.ShiftAnchor[1].y, 50);
    // The refused TLX1 still sends a line, with its old value 100. For the accepted move the
    // carried corner goes out first, TRY2 at 60 and then TLY2 at 50, before the file's own TRY2 of
    // 300 follows.
    EXPECT_EQ(Wire(), (EventLog{
                          "S00MMB+000", "pause 10", "S00XAA0100", "pause 60",  // refused TLX1
                          "S00MMB+001", "pause 10", "S00UAA1500", "pause 60",  // TRX1
                          "S00MMB+001", "pause 10", "S00VAB0060", "pause 60",  // TRY2 carried
                          "S00MMB+000", "pause 10", "S00YAB0050", "pause 60",  // TLY2
                          "S00MMB+001", "pause 10", "S00VAB0300", "pause 60",  // TRY2
                      }));
}

TEST_F(SettingFile, ShortFileAppliesOnlyTheValuesItHoldsInFull) {
    // With the two bytes added below the file has 30 bytes. The 14 after the header hold three
    // whole values, and the remaining two bytes must be dropped.
    Bytes shortFile = FileWith(kHeader, {11, 22, 1000});
    shortFile.push_back(0x05);  // TRY1 only in part
    shortFile.push_back(0x00);
    Write("short.QLX", shortFile);
    // A marker that must survive: filling up the partial value would turn it into 5.
    setting.SetValue(Field::TRY1, 7);
    const auto before = Values();
    Must(LoadSettingFile(Path("short.QLX"), setting));
    auto expected = before;
    expected[0] = 11;
    expected[1] = 22;
    expected[2] = 1000;
    EXPECT_EQ(Values(), expected);

    // An empty file, a bare header and a header cut off at 10 bytes all load without an error and
    // leave the values of the earlier load in place.
    for (const Bytes& b : {Bytes{}, Bytes(kHeader, kHeader + 16), Bytes(kHeader, kHeader + 10)}) {
        Write("tiny.QLX", b);
        Must(LoadSettingFile(Path("tiny.QLX"), setting));
        EXPECT_EQ(Values(), expected) << b.size() << " bytes";
    }
}

TEST_F(SettingFile, UnreadableFilesReportCannotOpenAndChangeNothing) {
    fs::create_directory(dir / "folder.QLX");
    ASSERT_EQ(mkfifo(Path("pipe.QLX").c_str(), 0600), 0);
    // In a child under a watchdog: reading a FIFO would wait for a writer for good.
    const std::string failure = RunInChild(
        [&] {
            // Problems are collected as text and returned, because the child is a process of its
            // own and the parent judges by the string it gets back.
            std::string problems;
            const auto before = Values();
            for (const std::string& name : {Path("missing.QLX"), Path("folder.QLX"), std::string(),
                                            Path("pipe.QLX"), std::string("/dev/null")}) {
                // The message is compared in full, so it must end with the name and give no
                // reason. A missing file is reported with the same kind as the others.
                const TStatus loaded = LoadSettingFile(name, setting);
                if (loaded)
                    problems += name + ": no error\n";
                else if (loaded.Error().kind != TErrorKind::Open ||
                         loaded.Error().text != "Cannot open file " + name)
                    problems += name + ": " + loaded.Error().text + "\n";
                if (Values() != before) problems += name + ": values changed\n";
            }
            return problems;
        },
        std::nullopt, 5000);
    EXPECT_EQ(failure, "");
}

TEST_F(SettingFile, FailedSaveLeavesTheOldFileAndNoTempFile) {
    fs::create_directory(dir / "folder.QLX");
    ASSERT_EQ(mkfifo(Path("pipe.QLX").c_str(), 0600), 0);
    for (const std::string& name :
         {Path("nodir/x.QLX"), Path("folder.QLX"), Path(""), Path("pipe.QLX")}) {
        SCOPED_TRACE(name);
        const TStatus saved = SaveSettingFile(name, setting);
        ASSERT_FALSE(saved) << "no error";
        EXPECT_EQ(saved.Error().kind, TErrorKind::Create);
        EXPECT_EQ(saved.Error().text, "Cannot create file " + name);
    }

    // A write that fails half-way (file size limit below 104 bytes).
    Must(SaveSettingFile(Path("old.QLX"), setting));
    const Bytes old = Read("old.QLX");
    // Makes the new image differ from the old one, or a replaced file could not be told from a
    // kept one.
    setting.SetValue(Field::TLX1, 321);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The default action of SIGXFSZ ends the process. With the signal ignored, the write beyond
    // the limit fails with an error that the save can report.
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered, because an unprivileged process could not raise a lowered
    // hard limit again.
    small.rlim_cur = 50;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // An EXPECT and not an ASSERT, so that the limit and the signal handler are restored even when
    // this check fails.
    EXPECT_FALSE(SaveSettingFile(Path("old.QLX"), setting));
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(Read("old.QLX"), old);
    auto entries = DirEntries();
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"folder.QLX", "old.QLX", "pipe.QLX"}));
    // The refused save must not have put a regular file in the place of the pipe.
    EXPECT_TRUE(fs::is_fifo(dir / "pipe.QLX"));
}

TEST_F(SettingFile, SaveRefusesFilesTheUserMayNotWriteAndKeepsTheModeOfOthers) {
    // As an unprivileged user, since root passes every permission bit.
    const UserIds user = UnprivilegedUser();
    // The user may then create and rename files in the folder, so a refusal can only come from the
    // owner and mode of the file itself.
    GiveTo(user, dir);
    struct Case {
        std::string name;
        fs::perms mode;
        bool theirs;  // owned by the user who saves
        bool refused;
    };
    std::vector<Case> cases = {{"readonly.QLX", fs::perms(0444), true, true},
                               {"private.QLX", fs::perms(0600), true, false},
                               {"shared.QLX", fs::perms(0664), true, false}};
    // A file owned by root can be set up only when the test itself runs as root. Its mode lets
    // others read it but not write it.
    if (geteuid() == 0) cases.push_back({"root.QLX", fs::perms(0644), false, true});
    const Bytes old = FileWith(kHeader, {1, 2, 3});
    for (const Case& c : cases) {
        Write(c.name, old);
        // Set explicitly after writing, since the umask could have cut 0664 down when the file was
        // created.
        fs::permissions(Path(c.name), c.mode);
        if (c.theirs) GiveTo(user, Path(c.name));
    }
    setting.SetValue(Field::TLX1, 321);

    const std::string failure = RunInChild(
        [&] {
            // Under this mask a newly created file would lose the group's write bit, so shared.QLX
            // keeps 0664 only if the save restores the mode.
            umask(022);
            std::string problems;
            for (const Case& c : cases) {
                const TStatus saved = SaveSettingFile(Path(c.name), setting);
                if (saved) {
                    if (c.refused) problems += c.name + ": replaced\n";
                } else if (!c.refused ||
                           saved.Error().text != "Cannot create file " + Path(c.name)) {
                    problems += c.name + ": " + saved.Error().text + "\n";
                }
            }
            return problems;
        },
        user);
    EXPECT_EQ(failure, "");

    // The child worked on a copy of this same setting, so the image built here is what its
    // successful saves must have written.
    const SettingImage image = BuildSettingImage(setting);
    std::vector<std::string> names;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        names.push_back(c.name);
        EXPECT_EQ(fs::status(Path(c.name)).permissions(), c.mode);
        struct stat st {};
        ASSERT_EQ(stat(Path(c.name).c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, c.theirs ? user.uid : 0u);
        if (c.refused)
            EXPECT_EQ(Read(c.name), old);
        else
            EXPECT_EQ(Read(c.name), Bytes(image.begin(), image.end()));
    }
    auto entries = DirEntries();
    std::sort(entries.begin(), entries.end());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(entries, names);  // no temporary file left behind
}

TEST_F(SettingFile, SaveThroughALinkReplacesTheLinkedFile) {
    Must(SaveSettingFile(Path("real.QLX"), setting));
    // The target is relative and resolves from the link's own folder, not from the working
    // directory.
    fs::create_symlink("real.QLX", dir / "link.QLX");
    setting.SetValue(Field::LR, 2);
    Must(SaveSettingFile(Path("link.QLX"), setting));
    EXPECT_TRUE(fs::is_symlink(dir / "link.QLX"));
    // LR is value 20, at byte 16 + 4 * 20 = 96. Reading it from the real file shows that the save
    // went through the link.
    EXPECT_EQ(Read("real.QLX")[96], 2);
}

// What goes to the box must hold all 22 values; the refusal says what the file really holds.
TEST_F(SettingFile, CompleteReadRefusesShortFilesWithTheirMeasuredSize) {
    std::vector<std::int32_t> all(kFieldCount);
    // Gives each position its own number, such as 21 at position 3, so that swapped or shifted
    // values would show.
    for (int i = 0; i < kFieldCount; ++i) all[static_cast<std::size_t>(i)] = 7 * i;
    Bytes full = FileWith(kHeader, all);
    full.push_back(0xAA);  // trailing bytes are no harm
    Write("full.QLX", full);
    const TFieldValues got = Must(ReadCompleteSettingFile(Path("full.QLX")));
    EXPECT_EQ(std::vector<std::int32_t>(got.begin(), got.end()), all);

    // The count is the whole values after the header: 61 bytes leave 45, which is 11 values and
    // one byte over, and 103 leave 87, which is 21 and three over. A file shorter than the header
    // counts as 0.
    const struct {
        std::size_t size;
        std::string says;
    } cases[] = {
        {0, "holds 0 of the 22 values (0 bytes; a setting file has 104)"},
        {9, "holds 0 of the 22 values (9 bytes; a setting file has 104)"},
        {61, "holds 11 of the 22 values (61 bytes; a setting file has 104)"},
        {103, "holds 21 of the 22 values (103 bytes; a setting file has 104)"},
    };
    for (const auto& c : cases) {
        Write("short.QLX", Bytes(full.begin(), full.begin() + static_cast<long>(c.size)));
        const TResult<TFieldValues> read = ReadCompleteSettingFile(Path("short.QLX"));
        ASSERT_FALSE(read) << c.size << " bytes were taken";
        EXPECT_EQ(read.Error().kind, TErrorKind::Refused);
        EXPECT_EQ(read.Error().text, Path("short.QLX") + " " + c.says);
    }
    const TResult<TFieldValues> missing = ReadCompleteSettingFile(Path("missing.QLX"));
    ASSERT_FALSE(missing);
    // A file that is not there is an Open error, so a caller can tell it from a file that was read
    // but is too short, which is Refused.
    EXPECT_EQ(missing.Error().kind, TErrorKind::Open);
}
