#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace trevok {

enum class KeyFilterAction { Accept, Drop, SelectAllAndDrop };

// Key filter of the number edits (TLX1EditKeyPress, LTEditKeyPress): digits and
// backspace pass, a blank selects the whole text and is dropped, all else is dropped.
[[nodiscard]] KeyFilterAction EditKeyFilter(char32_t typed);

// The whole text as a signed 32-bit integer: leading blanks, an optional sign,
// decimal digits, or hexadecimal digits behind "$" or "0x". Anything else, an
// empty text, trailing characters or a value beyond 32 bits gives nullopt.
[[nodiscard]] std::optional<std::int32_t> ParseEditInteger(std::string_view text);

}  // namespace trevok
