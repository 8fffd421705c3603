#pragma once
// The object names of the main window's controls that the core enables and disables.
// They are the window's own names; the core uses no others, and the window's adapter
// refuses a name it cannot find, so a name missing here or there fails loudly.
#include <array>
#include <cstddef>
#include <string_view>

#include "setting/Field.h"

namespace trevok::control {

inline constexpr std::string_view ReadBtn = "ReadBtn";
inline constexpr std::string_view WriteBtn = "WriteBtn";
inline constexpr std::string_view ResetBtn = "ResetBtn";
inline constexpr std::string_view WPHEdit = "WPHEdit";
inline constexpr std::string_view WPVEdit = "WPVEdit";

// In field order.
inline constexpr std::array<std::string_view, kCornerFieldCount> kCornerBars = {
    "TLX1Bar", "TLY1Bar", "TRX1Bar", "TRY1Bar", "TLX2Bar", "TLY2Bar", "TRX2Bar", "TRY2Bar",
    "TLX3Bar", "TLY3Bar", "TRX3Bar", "TRY3Bar", "TLX4Bar", "TLY4Bar", "TRX4Bar", "TRY4Bar",
};
inline constexpr std::array<std::string_view, kCornerFieldCount> kCornerEdits = {
    "TLX1Edit", "TLY1Edit", "TRX1Edit", "TRY1Edit", "TLX2Edit", "TLY2Edit", "TRX2Edit", "TRY2Edit",
    "TLX3Edit", "TLY3Edit", "TRX3Edit", "TRY3Edit", "TLX4Edit", "TLY4Edit", "TRX4Edit", "TRY4Edit",
};
// By output, index 0 for output 1.
inline constexpr std::array<std::string_view, kOutputCount> kShiftModes = {
    "TV1ShiftMode",
    "TV2ShiftMode",
    "TV3ShiftMode",
    "TV4ShiftMode",
};

// The bar and the number edit of a corner field (f must be one), the shift-mode check
// box of output 1 to 4.
constexpr std::string_view CornerBar(Field f) {
    return kCornerBars[static_cast<std::size_t>(ToIndex(f))];
}
constexpr std::string_view CornerEdit(Field f) {
    return kCornerEdits[static_cast<std::size_t>(ToIndex(f))];
}
constexpr std::string_view ShiftMode(int output) {
    return kShiftModes[static_cast<std::size_t>(output - 1)];
}

// Every name above.
inline constexpr std::size_t kNameCount = 5 + 2 * kCornerFieldCount + kOutputCount;
inline constexpr std::array<std::string_view, kNameCount> kAll = [] {
    std::array<std::string_view, kNameCount> all{};
    std::size_t i = 0;
    for (std::string_view name : {ReadBtn, WriteBtn, ResetBtn, WPHEdit, WPVEdit}) all[i++] = name;
    for (std::string_view name : kCornerBars) all[i++] = name;
    for (std::string_view name : kCornerEdits) all[i++] = name;
    for (std::string_view name : kShiftModes) all[i++] = name;
    return all;
}();

}  // namespace trevok::control
