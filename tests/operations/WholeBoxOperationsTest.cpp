// Whole-box backup and restore against the emulated box: files written only for what was read
// in full, every index written, read back and compared, and the caller's setting and index
// given back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "OperationRig.h"
#include "OperationTestSupport.h"
#include "files/BoxBackup.h"
#include "files/SettingFile.h"
#include "operations/WholeBoxOperations.h"
#include "support/Must.h"

using namespace trevok;
using namespace trevok::testing;

namespace {

TBoxIdentity Identity() {
    TBoxIdentity id;
    id.OutputMode = 2;
    id.Resolution = {1920, 1080};
    id.Model = 100;
    return id;
}

// Copies only up to the shorter length, so a file with the wrong number of values fails the check
// without overrunning either side.
TFieldValues FileValues(const std::string& path) {
    const std::vector<std::int32_t> v = Must(ReadSettingFileValues(path));
    TFieldValues out{};
    EXPECT_EQ(v.size(), out.size()) << path;
    std::copy_n(v.begin(), std::min(v.size(), out.size()), out.begin());
    return out;
}

// The window: index 5 selected, TV1 shifted.
TFieldValues PrepareWindow(OperationRig& r) {
    // Selection counts from 0 here, so 4 is index 5, letter E. The snapshot comes after the shift
    // click and includes whatever that changed.
    r.link.SelectIndex(4);
    r.setting.SetValue(Field::TLX1, 500);
    r.setting.SetValue(Field::TRX1, 1000);
    r.editors.ShiftModeClick(1, true);
    return SnapshotValues(r.setting);
}

}  // namespace

TEST(WholeBox, BackupWritesEveryIndexAndBoxTxtThenGivesTheWindowBack) {
    ScratchDir dir;
    OperationRig r;
    for (int i = 1; i <= kMemoryIndexCount; ++i) PutIntoBox(r.box, i, SampleValues(i));
    const TFieldValues window = PrepareWindow(r);

    ASSERT_FALSE(
        r.Start(std::make_unique<TBackUpWholeBox>(dir.Path(), Identity(), "/dev/ttyUSB0")));
    r.Pump();

    ASSERT_EQ(r.results.size(), 1u);
    const TOperationResult& res = r.Result();
    EXPECT_EQ(res.Kind, TResultKind::Done);
    for (int i = 1; i <= kMemoryIndexCount; ++i) {
        // Sample 1 has loop range 5 and loop time 322, but the box was last loaded with sample 10,
        // so every file must hold 4 and 321.
        TFieldValues expected = SampleValues(i);
        // Loop range and time are the box's own, not an index's: the last written wins.
        expected[20] = SampleValues(kMemoryIndexCount)[20];
        expected[21] = SampleValues(kMemoryIndexCount)[21];
        EXPECT_EQ(FileValues(dir / BackupIndexFileName(i)), expected) << i;
    }
    std::ifstream box(dir / "BOX.TXT");
    std::string text((std::istreambuf_iterator<char>(box)), std::istreambuf_iterator<char>());
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // check; the time itself differs from run to run and is not compared.
    EXPECT_EQ(
        text.rfind("OutputMode=2\nResolution=1920x1080\nModel=100\nPort=/dev/ttyUSB0\nTime=", 0),
        0u)
        << text;
    EXPECT_EQ(res.FilesWritten.size(), 11u);
    ASSERT_EQ(r.progress.size(), 10u);
    EXPECT_EQ(r.progress[2].Index, 3);
    EXPECT_EQ(r.progress[2].Count, 10);
    EXPECT_EQ(SnapshotValues(r.setting), window);
    EXPECT_EQ(r.setting.IndexLetter, 'E');
}

// Both runs stop at index 4, one while reading it and one while writing its file. Four reads of 22
// frames make 88, the ceiling checked near the end: after the failed file, even one frame for
// index 5 would exceed it.
TEST(WholeBox, ABackupThatFailsKeepsWhatWasReadInFullAndNothingElse) {
    for (const bool fileFails : {false, true}) {
        SCOPED_TRACE(fileFails ? "a file cannot be written" : "the box stops answering");
        ScratchDir dir;
        OperationRig r;
        const TFieldValues window = PrepareWindow(r);
        const std::string fourth = dir / BackupIndexFileName(4);
        if (fileFails) {
            std::filesystem::create_directory(fourth);  // no file can replace a folder
        } else {
            { std::ofstream(fourth) << "an older backup"; }
            // The first 3 * 22 = 66 replies complete three indices and 5 more begin the fourth;
            // frame 72 gets no answer, so index 4 is never read in full.
            r.port.silentAfter = 3 * kFieldCount + 5;
        }
        ASSERT_FALSE(r.Start(std::make_unique<TBackUpWholeBox>(dir.Path(), Identity(), "p")));
        // With the unwritable file the operation has already ended during the pumping, so the
        // time-out that follows must not add a second result.
        r.PumpThenTimeOut();

        ASSERT_EQ(r.results.size(), 1u);
        const TOperationResult& res = r.Result();
        EXPECT_EQ(res.Kind, fileFails ? TResultKind::FileFailed : TResultKind::TimedOut);
        EXPECT_EQ(res.Index, 4);
        EXPECT_EQ(res.FilesWritten.size(), 3u);
        for (int i = 1; i <= 3; ++i)
            EXPECT_TRUE(std::filesystem::is_regular_file(dir / BackupIndexFileName(i)));
        for (int i = 5; i <= kMemoryIndexCount; ++i)
            EXPECT_FALSE(std::filesystem::exists(dir / BackupIndexFileName(i)));
        EXPECT_FALSE(std::filesystem::exists(dir / "BOX.TXT"));
        if (!fileFails) {
            std::ifstream older(fourth);
            std::string kept((std::istreambuf_iterator<char>(older)),
                             std::istreambuf_iterator<char>());
            EXPECT_EQ(kept, "an older backup");
        }
        // Nothing more went to the box after the failure.
        EXPECT_LE(r.port.framesWritten, 4 * kFieldCount);
        EXPECT_EQ(SnapshotValues(r.setting), window);
    }
}

TEST(WholeBox, RestoreWritesReadsBackAndComparesEachIndexBehindSafetyCopies) {
    ScratchDir dir, copies;
    OperationRig r;
    // Index 7 starts with other contents than the restore writes, first value 91 against 71, so
    // the safety copy can be told from the new values.
    PutIntoBox(r.box, 7, SampleValues(9));
    const TFieldValues window = PrepareWindow(r);
    const std::map<int, TFieldValues> files{{2, SampleValues(2)}, {7, SampleValues(7)}};

    // The values are passed in the map, so the test puts no files in the folder. The map is
    // ordered by key: index 2 goes before index 7.
    ASSERT_FALSE(r.Start(std::make_unique<TRestoreWholeBox>(
        dir.Path(), files, TSafetyCopyPlace{copies.Path(), "sim"})));
    r.Pump();

    ASSERT_EQ(r.results.size(), 1u);
    const TOperationResult& res = r.Result();
    EXPECT_EQ(res.Kind, TResultKind::Done);
    for (const auto& [index, values] : files) {
        TFieldValues box = BoxValues(r.box, index);
        // Index 7 leaves 5 and 322 in the box, while index 2's sample has 4 and 321. Overwriting
        // both takes these two fields out of the comparison.
        box[20] = values[20];  // loop range and time: the last index restored wins
        box[21] = values[21];
        EXPECT_EQ(box, values) << index;
    }
    ASSERT_EQ(res.Indices.size(), 2u);
    EXPECT_EQ(res.IndicesWritten(), (std::vector<int>{2, 7}));
    EXPECT_TRUE(res.Indices[1].Compared);
    EXPECT_TRUE(res.Indices[1].Differences.empty());
    EXPECT_EQ(res.Indices[1].File, dir / "INDEX07.QLX");
    // The copy of index 7 holds what the box held before.
    EXPECT_EQ(FileValues(res.Indices[1].SafetyCopy)[0], SampleValues(9)[0]);
    EXPECT_EQ(res.FilesKept().size(), 2u);
    ASSERT_EQ(r.progress.size(), 2u);
    // Position counts through the indices being restored, so index 7 is second, not seventh.
    EXPECT_EQ(r.progress[1].Position, 2);
    EXPECT_EQ(SnapshotValues(r.setting), window);
    EXPECT_EQ(r.setting.IndexLetter, 'E');
}

TEST(WholeBox, RestoreReportsWhatDiffersAndWhereItStopped) {
    // The box answers index 7's TLX1 read with 123, whatever it holds.
    {
        ScratchDir dir;
        OperationRig r;
        // Only the reply is altered; the box keeps the 71 it was sent. G is the letter of index 7,
        // so index 2's replies pass unchanged and its comparison finds no differences.
        r.port.alterReply = [](int, TCommandFrame& reply) {
            if (reply[3] == 'X' && reply[4] == 'G' && reply[5] == 'A') PutFourDigits(reply, 123);
        };
        ASSERT_FALSE(r.Start(std::make_unique<TRestoreWholeBox>(
            dir.Path(), std::map<int, TFieldValues>{{2, SampleValues(2)}, {7, SampleValues(7)}})));
        r.Pump();
        ASSERT_EQ(r.results.size(), 1u);
        EXPECT_EQ(r.Result().Kind, TResultKind::Different);
        ASSERT_EQ(r.Result().Indices.size(), 2u);
        EXPECT_TRUE(r.Result().Indices[0].Differences.empty());
        ASSERT_EQ(r.Result().Indices[1].Differences.size(), 1u);
        EXPECT_EQ(r.Result().Indices[1].Differences[0].field, Field::TLX1);
        EXPECT_EQ(r.Result().Indices[1].Differences[0].expected, SampleValues(7)[0]);
        EXPECT_EQ(r.Result().Indices[1].Differences[0].box, 123);
    }
    // The line goes away in the second index's write.
    {
        ScratchDir dir;
        OperationRig r;
        // index 2: write (24 frames) and read back (22); then index 7's hold on and 3 values
        r.port.silentAfter = 24 + 22 + 4;
        // No place for safety copies is given, so no frames go into reading the old contents
        // first; the count above depends on that.
        ASSERT_FALSE(r.Start(std::make_unique<TRestoreWholeBox>(
            dir.Path(), std::map<int, TFieldValues>{{2, SampleValues(2)}, {7, SampleValues(7)}})));
        r.Pump();
        r.link.PortLost("gone");
        ASSERT_EQ(r.results.size(), 1u);
        const TOperationResult& res = r.Result();
        EXPECT_EQ(res.Kind, TResultKind::LineFailed);
        EXPECT_EQ(res.Activity, "write");
        ASSERT_TRUE(res.Reached);
        // The count is of values sent, not answered. The box answers 24 + 22 + 4 = 50 frames, the
        // last being index 7's third value; the fourth goes out as frame 51 and is counted
        // although no reply comes.
        EXPECT_EQ(WriteReachedText(*res.Reached),
                  "index 7: 4 of 22 values written, hold off not sent");
        EXPECT_EQ(res.IndicesWritten(), std::vector<int>{2});
        // Index 7 has an entry although its write was cut short; it is not marked as written, and
        // IndicesWritten leaves it out.
        ASSERT_EQ(res.Indices.size(), 2u);
        EXPECT_FALSE(res.Indices[1].Written);
    }
}
