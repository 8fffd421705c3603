#pragma once
#include <string>
#include <string_view>

namespace trevok {

// Conversions between the UTF-8 the rest of the program speaks and the UTF-16 the
// language data is kept in. Never throw: anything malformed (a stray byte, an
// overlong form, a lone surrogate) becomes U+FFFD, one per bad unit.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// UTF-16LE bytes (no byte-order mark) to code units and back. An odd last byte
// decodes to U+FFFD; lone surrogates are kept, so a line read and written back
// unchanged keeps its bytes.
std::u16string Utf16LeBytesToUnits(std::string_view bytes);
std::string UnitsToUtf16LeBytes(std::u16string_view units);

}  // namespace trevok
