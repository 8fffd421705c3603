/*
 * Lists the fields whose two values differ, walking them in field order; with tv1Only the corners
 * of outputs 2 to 4 are skipped, the six later fields never.
 */
#include "setting/FieldDifferences.h"

namespace trevok {

std::vector<TFieldDifference> CompareFieldValues(
    const std::array<std::int32_t, kFieldCount>& expected,
    const std::array<std::int32_t, kFieldCount>& box, bool tv1Only) {
    std::vector<TFieldDifference> d;
    for (Field f : kAllFields) {
        if (tv1Only && IsCorner(f) && OutputOf(f) != 1) continue;
        const auto i = static_cast<std::size_t>(ToIndex(f));
        if (expected[i] != box[i]) d.push_back({f, expected[i], box[i]});
    }
    return d;
}

}  // namespace trevok
