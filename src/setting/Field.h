#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace trevok {

// The 22 values of an alignment setting, in canonical order: the order of the
// setting file and of the read and write sequences.
enum class Field : int {
    TLX1,
    TLY1,
    TRX1,
    TRY1,
    TLX2,
    TLY2,
    TRX2,
    TRY2,
    TLX3,
    TLY3,
    TRX3,
    TRY3,
    TLX4,
    TLY4,
    TRX4,
    TRY4,
    WRH,
    WRV,
    WPH,
    WPV,
    LR,
    LT,
};

inline constexpr int kFieldCount = 22;
inline constexpr int kCornerFieldCount = 16;
inline constexpr int kOutputCount = 4;

constexpr int ToIndex(Field f) { return static_cast<int>(f); }
constexpr Field FieldAt(int i) { return static_cast<Field>(i); }

inline constexpr std::array<Field, kFieldCount> kAllFields = [] {
    std::array<Field, kFieldCount> a{};
    for (int i = 0; i < kFieldCount; ++i) a[static_cast<std::size_t>(i)] = FieldAt(i);
    return a;
}();

// "TLX1" ... "LT".
[[nodiscard]] std::string_view FieldName(Field f);
[[nodiscard]] std::optional<Field> FieldFromName(std::string_view name);

constexpr bool IsCorner(Field f) { return ToIndex(f) < kCornerFieldCount; }
// Output 1 to 4 of a corner field.
constexpr int OutputOf(Field f) { return ToIndex(f) / 4 + 1; }
// Within an output: 0 top-left X, 1 top-left Y, 2 top-right X, 3 top-right Y.
constexpr int CornerSlot(Field f) { return ToIndex(f) % 4; }
constexpr bool IsTopLeft(Field f) { return IsCorner(f) && CornerSlot(f) < 2; }
constexpr bool IsTopRight(Field f) { return IsCorner(f) && CornerSlot(f) >= 2; }
constexpr bool IsXField(Field f) { return IsCorner(f) && CornerSlot(f) % 2 == 0; }
constexpr bool IsYField(Field f) { return IsCorner(f) && CornerSlot(f) % 2 == 1; }
// Corner field of output n (1..4) at slot s (0..3).
constexpr Field CornerField(int output, int slot) { return FieldAt((output - 1) * 4 + slot); }
// The top-right field that a top-left field carries along in shift mode.
constexpr Field PartnerOf(Field topLeft) { return FieldAt(ToIndex(topLeft) + 2); }

// Letters of the corner frames: 'X', 'Y', 'U', 'V' by slot; 'A'..'D' by output.
constexpr char CornerLetter(Field f) { return "XYUV"[CornerSlot(f)]; }
constexpr char OutputLetter(int output) { return static_cast<char>('A' + output - 1); }

}  // namespace trevok
