/*
 * Exercises TAlignSetting alone, with no view or device behind it. The tests write through
 * SetValue, SetMaximum or ResetValues, then read back the stored number and count or list the
 * handler calls. A handler runs inside the write that triggers it, so counters and vectors
 * captured by reference are enough to record what happened and in which order. Each test builds
 * its own object, so no value or handler carries over to the next.
 */
#include "setting/AlignSetting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace trevok;

TEST(AlignSetting, StartValuesAndRangesFollowTheTable) {
    TAlignSetting s;
    // CornerField takes the output number from 1 and a position from 0: top-left X, top-left Y,
    // top-right X, top-right Y. At the start the top edge spans the full width, so position 2
    // holds 1920 while the other three hold 0.
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(s.GetValue(CornerField(n, 0)), 0);
        EXPECT_EQ(s.GetValue(CornerField(n, 1)), 0);
        EXPECT_EQ(s.GetValue(CornerField(n, 2)), 1920);
        EXPECT_EQ(s.GetValue(CornerField(n, 3)), 0);
        EXPECT_EQ(s.Maximum(CornerField(n, 0)), 1920);
        EXPECT_EQ(s.Maximum(CornerField(n, 3)), 1080);
    }
    struct Row {
        Field f;
        int min, max, start;
    };
    const Row rows[] = {{Field::WRH, 25, 200, 100}, {Field::WRV, 25, 200, 100},
                        {Field::WPH, 0, 100, 50},   {Field::WPV, 0, 100, 50},
                        {Field::LR, 0, 5, 0},       {Field::LT, 0, 600, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(FieldName(r.f)));
        EXPECT_EQ(s.Minimum(r.f), r.min);
        EXPECT_EQ(s.Maximum(r.f), r.max);
        EXPECT_EQ(s.GetValue(r.f), r.start);
    }
    EXPECT_EQ(s.MaxX, 1920);
    EXPECT_EQ(s.MaxY, 1080);
    EXPECT_EQ(s.IndexLetter, 'A');
    EXPECT_EQ(s.ProfileSlot, '0');
}

TEST(AlignSetting, FieldNamesRoundTripInCanonicalOrder) {
    const char* names[] = {"TLX1", "TLY1", "TRX1", "TRY1", "TLX2", "TLY2", "TRX2", "TRY2",
                           "TLX3", "TLY3", "TRX3", "TRY3", "TLX4", "TLY4", "TRX4", "TRY4",
                           "WRH",  "WRV",  "WPH",  "WPV",  "LR",   "LT"};
    for (int i = 0; i < kFieldCount; ++i) {
        EXPECT_EQ(FieldName(FieldAt(i)), names[i]);
        EXPECT_EQ(FieldFromName(names[i]), FieldAt(i));
    }
    EXPECT_FALSE(FieldFromName("TLX5").has_value());
}

TEST(AlignSetting, ClampsAndNotifiesOnlyOnRealChange) {
    TAlignSetting s;
    int calls = 0;
    // The same counter hangs on every field, so a notification from the wrong field would show up
    // in the count too.
    for (Field f : kAllFields) s.SetHandler(f, [&] { ++calls; });

    struct Case {
        Field f;
        std::int32_t in;
        std::int32_t stored;
        int notifications;
    };
    // The rows share one object and run in order, so a row depends on what earlier ones stored.
    // WRH starts at 100 and drops to 25, after which 10 clamps to 25 and is no change. WPV starts
    // at 50, so INT32_MIN clamps to 0 and notifies once.
    const Case cases[] = {
        {Field::WRH, 100, 100, 0},                              // same value
        {Field::WRH, 25, 25, 1},      {Field::WRH, 10, 25, 0},  // clamps to what is already stored
        {Field::TLX1, 5000, 1920, 1}, {Field::TLY1, -3, 0, 0},      {Field::TLY1, 2000, 1080, 1},
        {Field::LT, -1, 0, 0},        {Field::LR, INT32_MAX, 5, 1}, {Field::WPV, INT32_MIN, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(FieldName(c.f)) + " <- " + std::to_string(c.in));
        calls = 0;
        s.SetValue(c.f, c.in);
        EXPECT_EQ(s.GetValue(c.f), c.stored);
        EXPECT_EQ(calls, c.notifications);
    }
}

TEST(AlignSetting, NestedNotificationsRunToCompletionBeforeTheOuterHandlerGoesOn) {
    TAlignSetting s;
    std::vector<std::string> trace;
    // TLX1's handler sets its own field back to 7 once, and moves TRX1 along.
    s.SetHandler(Field::TLX1, [&] {
        const auto v = s.GetValue(Field::TLX1);
        trace.push_back("TLX1 enter " + std::to_string(v));
        // The test for 100 ends the recursion: the nested run sees 7 and does not write its own
        // field again.
        if (v == 100) s.SetValue(Field::TLX1, 7);
        // Reads the field again instead of using v. In the outer run v is still 100 while the
        // field already holds 7, so using v would move TRX1 on to 1100.
        s.SetValue(Field::TRX1, 1000 + s.GetValue(Field::TLX1));
        trace.push_back("TLX1 leave " + std::to_string(v) + " sees " +
                        std::to_string(s.GetValue(Field::TLX1)));
    });
    s.SetHandler(Field::TRX1,
                 [&] { trace.push_back("TRX1 " + std::to_string(s.GetValue(Field::TRX1))); });

    s.SetValue(Field::TLX1, 100);
    const std::vector<std::string> expected = {
        "TLX1 enter 100",
        "TLX1 enter 7",
        "TRX1 1007",
        "TLX1 leave 7 sees 7",
        // The outer run computes the same target, so TRX1 is not notified again.
        "TLX1 leave 100 sees 7",
    };
    EXPECT_EQ(trace, expected);
}

TEST(AlignSetting, SetMaximumClampsAndNotifiesOnlyWhenTheValueDrops) {
    TAlignSetting s;
    int calls = 0;
    std::vector<Field> rangeChanges;
    s.SetHandler(Field::TRX1, [&] { ++calls; });
    s.SetMaximumObserver([&](Field f) { rangeChanges.push_back(f); });

    // TRX1 starts at 1920, so the lower limit cuts the stored value to 1280 and its handler runs
    // once.
    s.SetMaximum(Field::TRX1, 1280);
    EXPECT_EQ(s.GetValue(Field::TRX1), 1280);
    EXPECT_EQ(calls, 1);

    s.SetValue(Field::TRX1, 800);
    calls = 0;
    s.SetMaximum(Field::TRX1, 1000);
    EXPECT_EQ(s.GetValue(Field::TRX1), 800);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(s.Maximum(Field::TRX1), 1000);

    // Raising the maximum lets larger values in again.
    s.SetMaximum(Field::TRX1, 1920);
    s.SetValue(Field::TRX1, 1900);
    EXPECT_EQ(s.GetValue(Field::TRX1), 1900);
    // The observer reports range changes, not value changes: it also hears of the step to 1000,
    // which left 800 alone, and of the raise to 1920.
    EXPECT_EQ(rangeChanges, (std::vector<Field>{Field::TRX1, Field::TRX1, Field::TRX1}));
}

TEST(AlignSetting, ResetValuesUsesItsOwnOrderAndTheCurrentMaxX) {
    TAlignSetting s;
    for (Field f : kAllFields) {
        if (IsCorner(f)) s.SetMaximum(f, IsXField(f) ? 1280 : 720);
    }
    s.MaxX = 1280;
    s.MaxY = 720;
    // Move every field away from its reset value so that each reset notifies.
    for (Field f : kAllFields) s.SetValue(f, s.Minimum(f) + 3);

    std::vector<std::string> order;
    // The handlers go in after the preparing writes, so the list holds the calls of the reset
    // alone. f is captured by value because the loop variable no longer exists when a handler
    // runs.
    for (Field f : kAllFields) s.SetHandler(f, [&, f] { order.emplace_back(FieldName(f)); });
    s.ResetValues();

    // This differs from field order in two ways: the top-right Y comes before the top-right X in
    // each output, and LT comes before LR.
    const std::vector<std::string> expected = {
        "TLX1", "TLY1", "TRY1", "TRX1", "TLX2", "TLY2", "TRY2", "TRX2", "TLX3", "TLY3", "TRY3",
        "TRX3", "TLX4", "TLY4", "TRY4", "TRX4", "WRH",  "WRV",  "WPH",  "WPV",  "LT",   "LR"};
    EXPECT_EQ(order, expected);
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(s.GetValue(CornerField(n, 2)), 1280);
    EXPECT_EQ(s.GetValue(Field::WRH), 100);
    EXPECT_EQ(s.GetValue(Field::WPV), 50);
}

TEST(AlignSetting, IndexAndProfileLettersFollowTheTag) {
    TAlignSetting s;
    // The tag is an offset from 'A', so 8 gives 'I'. For the profile slot below, tag 4 gives the
    // digit character '4'.
    s.SelectIndexByTag(8);  // TntRadioButton10, top of the fifth column
    EXPECT_EQ(s.IndexLetter, 'I');
    s.SelectIndexByTag(9);  // TntRadioButton9, below it
    EXPECT_EQ(s.IndexLetter, 'J');
    s.SelectProfileByTag(4);
    EXPECT_EQ(s.ProfileSlot, '4');
}
