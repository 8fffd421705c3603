#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "setting/Field.h"

namespace trevok {

// One field whose value differs between what the tool holds (a file, the window) and what the
// box answered.
struct TFieldDifference {
    Field field;
    std::int32_t expected;
    std::int32_t box;
};

// The fields that differ, in canonical order. A single-output box reads and writes only TV1's
// corners; the other outputs' corners are then not compared.
[[nodiscard]] std::vector<TFieldDifference> CompareFieldValues(
    const std::array<std::int32_t, kFieldCount>& expected,
    const std::array<std::int32_t, kFieldCount>& box, bool tv1Only = false);

}  // namespace trevok
