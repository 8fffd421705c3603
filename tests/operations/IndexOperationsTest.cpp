// Operations on one index against the emulated box: the frames of the classic buttons, and
// values that come out exactly as asked whatever the shift mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "OperationRig.h"
#include "OperationTestSupport.h"
#include "files/BoxBackup.h"
#include "files/SettingFile.h"
#include "operations/IndexOperations.h"
#include "support/Must.h"

using namespace trevok;
using namespace trevok::testing;

namespace {

std::int32_t At(const TFieldValues& v, Field f) { return v[static_cast<std::size_t>(ToIndex(f))]; }

// TV1 shifted in the window at 500 / 1000 while the box holds 0 / 1800: a one-pass put-back
// after reading the box drags the top-right corner along and ends elsewhere.
TFieldValues ShiftedWindow(OperationRig& r) {
    // The corners are set before shift mode goes on, so that the shift is anchored at 500. The
    // snapshot is taken last and holds the values the window shows in shift mode.
    r.setting.SetValue(Field::TLX1, 500);
    r.setting.SetValue(Field::TRX1, 1000);
    r.editors.ShiftModeClick(1, true);
    return SnapshotValues(r.setting);
}

void BoxHoldsFarCorners(OperationRig& r, int index) {
    // Starts from sample values, so the fields other than the two far corners also have known
    // contents.
    TFieldValues box = SampleValues(3);
    box[0] = 0;     // TLX1
    box[2] = 1800;  // TRX1
    PutIntoBox(r.box, index, box);
}

}  // namespace

// Runs each action twice on separate rigs, once through the link's classic method and once as an
// operation, and expects the same log, window and box from both. The classic method is the
// reference, so no frame is spelled out here.
TEST(IndexOperations, SendTheFramesAndPausesOfTheClassicButtons) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<TBoxOperation>(const TFieldValues&)> make;
        void (TDeviceLink::*classic)();
    };
    // Each case pairs a factory for the operation with a pointer to the link method it must match.
    // Only the write uses the values handed in; read and reset ignore them.
    const Case cases[] = {
        {"read", [](const TFieldValues&) { return std::make_unique<TReadIndex>(4); },
         &TDeviceLink::Read},
        {"write", [](const TFieldValues& v) { return std::make_unique<TWriteIndex>(4, v); },
         &TDeviceLink::Write},
        {"reset", [](const TFieldValues&) { return std::make_unique<TResetIndex>(4); },
         &TDeviceLink::Reset},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OperationRig byButton, byOperation;
        // Both rigs start alike, with different samples in box and window, so a read and a write
        // leave different results and cannot be mistaken for each other.
        for (OperationRig* r : {&byButton, &byOperation}) {
            PutIntoBox(r->box, 4, SampleValues(2));
            PutBackValues(r->setting, SampleValues(5));
        }
        // The link counts indices from 0 and the operations from 1, so 3 here is the index 4 used
        // everywhere else in this test.
        byButton.link.SelectIndex(3);
        (byButton.link.*c.classic)();
        byButton.Pump();

        // Start returns something that tests false when the operation was taken on; the outcome
        // itself arrives in results while pumping.
        ASSERT_FALSE(byOperation.Start(c.make(SampleValues(5))));
        byOperation.Pump();

        ASSERT_EQ(byOperation.results.size(), 1u);
        EXPECT_EQ(byOperation.Result().Kind, TResultKind::Done);
        EXPECT_EQ(byOperation.log, byButton.log);
        EXPECT_EQ(SnapshotValues(byOperation.setting), SnapshotValues(byButton.setting));
        // The values in the result must be those the window ends up with, not just those the
        // operation was given.
        EXPECT_EQ(byOperation.Result().Values, SnapshotValues(byButton.setting));
        EXPECT_EQ(BoxValues(byOperation.box, 4), BoxValues(byButton.box, 4));
    }
}

TEST(IndexOperations, WriteBehindASafetyCopyKeepsTheBoxAndWritesTheWindowInShiftMode) {
    ScratchDir dir;
    OperationRig r;
    BoxHoldsFarCorners(r, 1);
    const TFieldValues boxBefore = BoxValues(r.box, 1);
    const TFieldValues window = ShiftedWindow(r);

    // The box is read for the copy before it is written. That read must not leak into the window,
    // whose shift mode would move corners along, or the write would send values nobody asked for.
    ASSERT_FALSE(r.Start(
        std::make_unique<TWriteIndex>(1, window, TSafetyCopyPlace{dir.Path(), "/dev/ttyUSB0"})));
    r.Pump();

    ASSERT_EQ(r.results.size(), 1u);
    const TOperationResult& res = r.Result();
    EXPECT_EQ(res.Kind, TResultKind::Done);
    // Box and window both end at the values asked for, 500 and 1000 in the two corners, although
    // the box held 0 and 1800 when the copy was made.
    EXPECT_EQ(BoxValues(r.box, 1), window);
    EXPECT_EQ(SnapshotValues(r.setting), window);
    ASSERT_EQ(res.Indices.size(), 1u);
    EXPECT_TRUE(res.Indices[0].Written);
    // The copy is read back from disk and must show the box as it was before the write, so its
    // corners are 0 and 1800 and not those of the window.
    const std::vector<std::int32_t> copy = Must(ReadSettingFileValues(res.Indices[0].SafetyCopy));
    ASSERT_EQ(copy.size(), static_cast<std::size_t>(kFieldCount));
    EXPECT_EQ(copy[0], 0);
    EXPECT_EQ(copy[2], 1800);
    EXPECT_EQ(At(boxBefore, Field::TRX1), 1800);
    EXPECT_EQ(res.FilesKept(), std::vector<std::string>{res.Indices[0].SafetyCopy});
    // The shifted output stays anchored at what was written.
    EXPECT_EQ(r.setting.ShiftAnchor[0].x, 500);
}

TEST(IndexOperations, NoSafetyCopyMeansNoWrite) {
    ScratchDir dir;
    OperationRig r;
    BoxHoldsFarCorners(r, 2);
    const TFieldValues boxBefore = BoxValues(r.box, 2);
    const TFieldValues window = ShiftedWindow(r);
    // A folder below a plain file cannot be made, not even by root.
    const std::string file = dir / "plain";
    { std::ofstream(file) << "x"; }

    // The start still succeeds, because the folder is only needed once the box has been read. The
    // failure comes as the operation's result.
    ASSERT_FALSE(
        r.Start(std::make_unique<TWriteIndex>(2, window, TSafetyCopyPlace{file + "/copies", "p"})));
    r.Pump();

    ASSERT_EQ(r.results.size(), 1u);
    EXPECT_EQ(r.Result().Kind, TResultKind::FileFailed);
    EXPECT_EQ(r.Result().Activity, "keep a safety copy");
    EXPECT_FALSE(r.Result().Reason.empty());
    // Frames that read the box for the copy are allowed; the one that opens a write must not
    // appear. Checking the box's values alone would miss a write that began and changed nothing.
    for (const std::string& f : r.Frames()) EXPECT_NE(f, "S00MMB+001") << "a write began";
    EXPECT_EQ(BoxValues(r.box, 2), boxBefore);
    EXPECT_EQ(SnapshotValues(r.setting), window);
}

TEST(IndexOperations, ResetBehindASafetyCopyKeepsTheIndexThenWritesTheDefaults) {
    ScratchDir dir;
    OperationRig r;
    PutIntoBox(r.box, 6, SampleValues(4));
    // The place for the copy is optional: without it, as in the first test, the reset goes
    // straight to writing.
    ASSERT_FALSE(r.Start(std::make_unique<TResetIndex>(6, TSafetyCopyPlace{dir.Path(), "sim"})));
    r.Pump();

    ASSERT_EQ(r.results.size(), 1u);
    EXPECT_EQ(r.Result().Kind, TResultKind::Done);
    TAlignSetting defaults;
    defaults.ResetValues();
    // The defaults are taken from a fresh setting rather than from the rig's, so the box is
    // compared with something the operation never touched.
    EXPECT_EQ(BoxValues(r.box, 6), SnapshotValues(defaults));
    const std::vector<std::int32_t> copy =
        Must(ReadSettingFileValues(r.Result().Indices.at(0).SafetyCopy));
    const TFieldValues before = SampleValues(4);
    EXPECT_EQ(std::vector<std::int32_t>(before.begin(), before.end()), copy);
}

TEST(IndexOperations, VerifyListsTheDifferencesAndLeavesTheWindowExactlyAsItWas) {
    OperationRig r;
    BoxHoldsFarCorners(r, 3);
    const TFieldValues window = ShiftedWindow(r);

    // The expected values are passed in, so the operation can compare the box with them without
    // using the window's setting.
    ASSERT_FALSE(r.Start(std::make_unique<TVerifyIndex>(3, window)));
    r.Pump();

    ASSERT_EQ(r.results.size(), 1u);
    const TOperationResult& res = r.Result();
    EXPECT_EQ(res.Kind, TResultKind::Different);
    EXPECT_EQ(res.Values, BoxValues(r.box, 3));
    const auto expected = CompareFieldValues(window, BoxValues(r.box, 3));
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(res.Indices.at(0).Differences.size(), expected.size());
    EXPECT_EQ(res.Indices[0].Differences[0].field, Field::TLX1);
    // Differences name both sides: expected is the value handed to the operation, 500, and box is
    // the value read, 0.
    EXPECT_EQ(res.Indices[0].Differences[0].expected, 500);
    EXPECT_EQ(res.Indices[0].Differences[0].box, 0);
    // Although 22 fields were read from the box, the shifted window must show none of them.
    EXPECT_EQ(SnapshotValues(r.setting), window);

    // The same values on both sides.
    r.results.clear();
    // With the window's own values in the box, the same check finishes as Done with an empty list,
    // so Different stands for real differences and not for every verify.
    PutIntoBox(r.box, 3, window);
    ASSERT_FALSE(r.Start(std::make_unique<TVerifyIndex>(3, window)));
    r.Pump();
    EXPECT_EQ(r.Result().Kind, TResultKind::Done);
    EXPECT_TRUE(r.Result().Indices.at(0).Differences.empty());
}

// Stops writes and resets at chosen points, by silence or by a lost line, and checks the progress
// reported. The text is compared whole, because it tells the user which state the index was left
// in.
TEST(IndexOperations, AWriteThatStopsPartWaySaysHowFarItGot) {
    struct Case {
        bool reset;
        int silentAfter;  // frames the box answers
        bool lostLine;    // the line goes away instead of the time-out
        bool singleOutput;
        TResultKind kind;
        const char* reached;
    };
    // The total follows the model: 22 values normally, 10 with a single output. The second row
    // stops at 20 of 22 with hold off already sent, so hold off does not wait for the last two
    // values to be counted.
    const Case cases[] = {
        {false, 4, false, false, TResultKind::TimedOut,
         "index 5: 4 of 22 values written, hold off not sent"},
        {false, 21, false, false, TResultKind::TimedOut,
         "index 5: 20 of 22 values written, hold off sent"},
        {false, 0, true, false, TResultKind::LineFailed,
         "index 5: 0 of 22 values written, hold off not sent"},
        {true, 10, true, false, TResultKind::LineFailed,
         "index 5: 10 of 22 values written, hold off not sent"},
        {false, 3, false, true, TResultKind::TimedOut,
         "index 5: 3 of 10 values written, hold off not sent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reached);
        OperationRig r;
        // Set before the start, so that the write already runs as one for a single output and
        // counts 10 values.
        r.link.State().SingleOutputModel = c.singleOutput;
        r.port.silentAfter = c.silentAfter;
        std::unique_ptr<TBoxOperation> op;
        if (c.reset)
            op = std::make_unique<TResetIndex>(5);
        else
            op = std::make_unique<TWriteIndex>(5, SampleValues(1));
        ASSERT_FALSE(r.Start(std::move(op)));
        // Pumping first lets the box answer its share of frames, and only then does the line go;
        // otherwise the count would be 0 in every such case. The other branch lets the reply
        // time-out run off instead.
        if (c.lostLine) {
            r.Pump();
            r.link.PortLost("cable pulled");
        } else {
            r.PumpThenTimeOut();
        }
        ASSERT_EQ(r.results.size(), 1u);
        const TOperationResult& res = r.Result();
        EXPECT_EQ(res.Kind, c.kind);
        EXPECT_EQ(res.Activity, c.reset ? "reset" : "write");
        EXPECT_EQ(res.Index, 5);
        if (c.lostLine) {
            EXPECT_EQ(res.Reason, "cable pulled");
        }
        ASSERT_TRUE(res.Reached);
        EXPECT_EQ(WriteReachedText(*res.Reached), c.reached);
        // An index counts as written only when the write is complete; 20 of 22 values are not
        // enough.
        EXPECT_TRUE(res.IndicesWritten().empty());
        // A failed operation must free the runner, or no other could be started after it.
        EXPECT_FALSE(r.runner.Running());
    }
}

TEST(IndexOperations, VerifyAsksAgainOnceForAReplyThatDoesNotAnswerTheRead) {
    struct Case {
        // Numbers count frames sent, from 1, repeats included. With 2 and 10 spoilt, frame 3
        // repeats frame 2, so frame 10 is the ninth read and frame 11 its repeat.
        std::vector<int> garbled;  // frame numbers whose reply the line spoils
        TResultKind kind;
        std::size_t frames;  // sent in all
    };
    // A full read takes 22 frames, and each repeat adds one: 23 for one spoilt reply, 24 for two.
    // When frame 3 and its repeat, frame 4, are both spoilt, nothing follows them.
    const Case cases[] = {
        {{3}, TResultKind::Done, 23},        // TRX1 asked twice, the second answer good
        {{3, 4}, TResultKind::BadReply, 4},  // the same read spoilt twice: given up
        {{2, 10}, TResultKind::Done, 24},    // once each at two reads: both asked again
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        OperationRig r;
        PutIntoBox(r.box, 3, SampleValues(6));
        const TFieldValues window = SampleValues(6);
        // The window gets a different sample from the box and the expected values, so anything the
        // verify wrote into it would show in the comparison at the end.
        PutBackValues(r.setting, SampleValues(1));
        const TFieldValues before = SnapshotValues(r.setting);
        r.port.alterReply = [&c](int n, TCommandFrame& reply) {
            // Overwrites the first letter of the command after S00, so the reply keeps its length
            // but no longer matches the read that was sent.
            if (std::find(c.garbled.begin(), c.garbled.end(), n) != c.garbled.end()) reply[3] = 'Q';
        };
        ASSERT_FALSE(r.Start(std::make_unique<TVerifyIndex>(3, window)));
        r.Pump();
        ASSERT_EQ(r.results.size(), 1u);
        const TOperationResult& res = r.Result();
        EXPECT_EQ(res.Kind, c.kind);
        EXPECT_EQ(r.port.written.size(), c.frames);
        const std::vector<std::string> f = r.Frames();
        // Frame numbers start at 1 and positions at 0: for frame 3 this compares positions 2 and
        // 3, the spoilt read and its repeat.
        EXPECT_EQ(f.at(c.garbled[0] - 1), f.at(c.garbled[0])) << "the same read asked again";
        ASSERT_FALSE(res.Notes.empty());
        EXPECT_EQ(res.Notes[0].rfind("index 3 ", 0), 0u) << res.Notes[0];
        EXPECT_NE(res.Notes[0].find("; asked again"), std::string::npos) << res.Notes[0];
        if (c.kind == TResultKind::Done) {
            EXPECT_TRUE(res.Indices.at(0).Differences.empty());
            // Each repeat leaves one note, even when the operation ends well, so a noisy line does
            // not go unnoticed.
            EXPECT_EQ(res.Notes.size(), c.garbled.size());
        } else {
            EXPECT_NE(res.Reason.find("a second time"), std::string::npos) << res.Reason;
        }
        EXPECT_EQ(SnapshotValues(r.setting), before);
    }
    // The Read button takes every reply as it comes, as it always did.
    OperationRig r;
    r.port.alterReply = [](int n, TCommandFrame& reply) {
        if (n == 3) reply[3] = 'Q';
    };
    r.link.Read();
    r.Pump();
    // The third reply was spoilt here too, yet 22 frames are sent and not 23, so nothing was asked
    // again.
    EXPECT_EQ(r.port.written.size(), 22u);
}
