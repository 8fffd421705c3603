#include <gtest/gtest.h>

#include "setting/EditorHarness.h"
#include "setting/FieldValues.h"

using namespace trevok;
using namespace trevok::testing;

namespace {

class PutBack : public ::testing::Test, public EditorHarness {
protected:
    // Every output's top-left far from where it goes and its top-right close to the edge:
    // a top-left move in shift mode would push the top-right out of range (and be refused),
    // or drag it off the value it must end with.
    void StartShifted() {
        for (int n = 1; n <= kOutputCount; ++n) {
            setting.SetValue(CornerField(n, 0), 0);
            setting.SetValue(CornerField(n, 1), 0);
            setting.SetValue(CornerField(n, 2), 1800);
            setting.SetValue(CornerField(n, 3), 1000);
            editors.ShiftModeClick(n, true);
        }
    }
    static TFieldValues Target() {
        TFieldValues v{};
        for (Field f : kAllFields)
            v[static_cast<std::size_t>(ToIndex(f))] = TAlignSetting::StartValue(f);
        for (int n = 1; n <= kOutputCount; ++n) {
            v[static_cast<std::size_t>(ToIndex(CornerField(n, 0)))] = 500 + n;
            v[static_cast<std::size_t>(ToIndex(CornerField(n, 1)))] = 300 + n;
            v[static_cast<std::size_t>(ToIndex(CornerField(n, 2)))] = 1000 + n;
            v[static_cast<std::size_t>(ToIndex(CornerField(n, 3)))] = 100 + n;
        }
        return v;
    }
};

}  // namespace

TEST_F(PutBack, GivesExactlyTheValuesWhateverTheShiftMode) {
    StartShifted();
    const TFieldValues target = Target();

    PutBackValues(setting, target);

    EXPECT_EQ(SnapshotValues(setting), target);
    for (int n = 1; n <= kOutputCount; ++n) {
        const auto i = static_cast<std::size_t>(n - 1);
        EXPECT_TRUE(setting.ShiftMode[i]) << "output " << n;
        // The next top-left move carries the top-right from here.
        EXPECT_EQ(setting.ShiftAnchor[i].x, 500 + n);
        EXPECT_EQ(setting.ShiftAnchor[i].y, 300 + n);
        EXPECT_EQ(view.EditText(CornerField(n, 2)), std::to_string(1000 + n));
    }
    // Shift mode still couples afterwards.
    setting.SetValue(Field::TLX1, 511);
    EXPECT_EQ(setting.GetValue(Field::TRX1), 1011);
}

TEST_F(PutBack, SendsOneFramePerChangedValueInFieldOrderInRealTime) {
    StartShifted();
    GoRealTime();
    TFieldValues target = SnapshotValues(setting);
    target[static_cast<std::size_t>(ToIndex(Field::TLX2))] = 700;  // would push TRX2 to 2500
    target[static_cast<std::size_t>(ToIndex(Field::TRX2))] = 900;

    PutBackValues(setting, target);

    EXPECT_EQ(Wire(), (EventLog{"S00XAB0700", "pause 60", "S00UAB0900", "pause 60"}))
        << "one frame each for TLX2 and TRX2, nothing for the values that stay";
    EXPECT_EQ(SnapshotValues(setting), target);
}
