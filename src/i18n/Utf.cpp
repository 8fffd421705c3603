/*
 * Converts text between UTF-8 and UTF-16, and UTF-16 units to and from little-endian bytes. The
 * text conversions go through whole code points and put U+FFFD where the input is malformed; the
 * byte conversions move units as they are, without looking at surrogates. The functions share no
 * state.
 */
#include "i18n/Utf.h"

#include <cstdint>

namespace trevok {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

void AppendCodePoint(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        // U+1F600 leaves 0xF600: the upper ten bits 0x3D give 0xD83D, the lower ten 0x200 give
        // 0xDE00.
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view in) {
    std::u16string out;
    // Enough for any input: a unit comes from at least one byte, and the surrogate pair of a long
    // form from four.
    out.reserve(in.size());
    std::size_t i = 0;
    const std::size_t n = in.size();
    while (i < n) {
        const auto b0 = static_cast<std::uint8_t>(in[i]);
        if (b0 < 0x80) {
            out.push_back(b0);
            ++i;
            continue;
        }
        std::size_t len = 0;
        char32_t cp = 0;
        char32_t min = 0;
        // 0x80 to 0xBF cannot lead, 0xC0 and 0xC1 could start only overlong forms, and 0xF5 up
        // would pass U+10FFFF. For these len stays 0, which marks the sequence as bad.
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            len = 2, cp = b0 & 0x1F, min = 0x80;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            len = 3, cp = b0 & 0x0F, min = 0x800;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            len = 4, cp = b0 & 0x07, min = 0x10000;
        }
        // Counts the bytes accepted so far, lead included. It is at least 1, so the outer loop
        // moves on even after a bad byte.
        std::size_t used = 1;
        bool ok = len != 0;
        while (ok && used < len) {
            if (i + used >= n) {
                ok = false;
                break;
            }
            const auto b = static_cast<std::uint8_t>(in[i + used]);
            // The byte that breaks the sequence is not counted and gets decoded afresh: E2 82 41
            // gives one U+FFFD and then "A".
            if ((b & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (b & 0x3F);
            ++used;
        }
        // The shape alone is not enough: E0 80 80 yields 0, below the minimum 0x800 of three
        // bytes, and ED A0 80 yields the surrogate 0xD800. Both become a single U+FFFD.
        if (ok && (cp < min || cp > 0x10FFFF || IsHighSurrogate(cp) || IsLowSurrogate(cp))) {
            ok = false;
        }
        if (ok) {
            AppendCodePoint(out, cp);
            i += len;
        } else {
            // Skip the lead byte and the continuation bytes already accepted, so a
            // truncated sequence costs one replacement, not several.
            out.push_back(kReplacement);
            i += used;
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view in) {
    std::string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        char32_t u = in[i];
        if (IsHighSurrogate(u) && i + 1 < in.size() && IsLowSurrogate(in[i + 1])) {
            // Reverses AppendCodePoint: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            // The extra step of i keeps the low half from being taken for a lone surrogate.
            u = 0x10000 + ((u - 0xD800) << 10) + (in[i + 1] - 0xDC00);
            ++i;
        } else if (IsHighSurrogate(u) || IsLowSurrogate(u)) {
            u = kReplacement;
        }
        AppendUtf8(out, u);
    }
    return out;
}

std::u16string Utf16LeBytesToUnits(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size() / 2 + 1);
    std::size_t i = 0;
    // Written as i + 1 < size rather than i < size - 1, which would wrap round for empty input.
    for (; i + 1 < bytes.size(); i += 2) {
        const auto lo = static_cast<std::uint8_t>(bytes[i]);
        const auto hi = static_cast<std::uint8_t>(bytes[i + 1]);
        out.push_back(static_cast<char16_t>(lo | (hi << 8)));
    }
    if (i < bytes.size()) out.push_back(kReplacement);
    return out;
}

std::string UnitsToUtf16LeBytes(std::u16string_view units) {
    std::string out;
    out.reserve(units.size() * 2);
    for (char16_t u : units) {
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    }
    return out;
}

}  // namespace trevok
