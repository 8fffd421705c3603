/*
 * Moves whole sets of field values between the tests and the emulated box, and makes up sets to
 * compare. Indices count from 1 here and from 0 in the box, so both directions subtract one. Loop
 * range and time exist once per box, so loading another index replaces them.
 */
#pragma once
#include <string>

#include "../../sim/BoxEmulator.h"
#include "i18n/TempDir.h"
#include "setting/FieldValues.h"

namespace trevok::testing {

using ScratchDir = test::TTempDir;

// The emulated box's slot of a field of an index (loop range and time are the box's own).
inline void PutIntoBox(sim::BoxEmulator& box, int index, const TFieldValues& v) {
    for (int i = 0; i < kFieldCount; ++i) {
        const std::int32_t value = v[static_cast<std::size_t>(i)];
        // Field 6, for example, is corner 1, letter U: 6 / 4 = 1 and 6 % 4 = 2.
        if (i < kCornerFieldCount)
            box.SetValue(index - 1, sim::CornerSlot(i / 4, "XYUV"[i % 4]), value);
        else if (i < 20)
            box.SetValue(index - 1, sim::kWarpRatioH + (i - 16), value);
    }
    box.SetLoop(v[static_cast<std::size_t>(ToIndex(Field::LR))],
                v[static_cast<std::size_t>(ToIndex(Field::LT))]);
}

inline TFieldValues BoxValues(const sim::BoxEmulator& box, int index) {
    TFieldValues v{};
    for (int i = 0; i < kFieldCount; ++i) {
        std::int32_t& value = v[static_cast<std::size_t>(i)];
        if (i < kCornerFieldCount)
            value = box.Value(index - 1, sim::CornerSlot(i / 4, "XYUV"[i % 4]));
        else if (i < 20)
            value = box.Value(index - 1, sim::kWarpRatioH + (i - 16));
    }
    v[static_cast<std::size_t>(ToIndex(Field::LR))] = box.LoopRange();
    v[static_cast<std::size_t>(ToIndex(Field::LT))] = box.LoopTime();
    return v;
}

// Values inside every field's range, different for each seed.
inline TFieldValues SampleValues(int seed) {
    TFieldValues v{};
    // Seed 2 gives field 16 the value 150, seed 1 gives 151; these six depend only on the seed's
    // parity.
    const int tail[6] = {150, 75, 30, 70, 4, 321};
    for (int i = 0; i < kFieldCount; ++i)
        v[static_cast<std::size_t>(i)] =
            i < kCornerFieldCount ? 10 * seed + 37 * i + 1 : tail[i - 16] + seed % 2;
    return v;
}

}  // namespace trevok::testing
