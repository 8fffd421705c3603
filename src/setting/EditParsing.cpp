/*
 * Turns the text of a number edit into an integer and decides which typed keys may reach it. The
 * parser takes more than the key filter lets through: signs and hexadecimal are parsed but cannot
 * be typed.
 */
#include "setting/EditParsing.h"

#include <cstdint>
#include <limits>

namespace trevok {

namespace {

// A letter counts only if the base reaches it: 'a' is 10 in base 16 but -1 in base 10.
int DigitValue(char c, int base) {
    int d = -1;
    if (c >= '0' && c <= '9')
        d = c - '0';
    else if (c >= 'a' && c <= 'f')
        d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        d = c - 'A' + 10;
    return d < base ? d : -1;
}

}  // namespace

std::optional<std::int32_t> ParseEditInteger(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;

    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }

    // The prefix comes after the sign, so "-$10" gives -16. A lone "0" has no second character and
    // stays decimal.
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' &&
               (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }

    if (i == text.size()) return std::nullopt;  // "", "-", "$", "0x"

    // Magnitude limit: 2^31 for a negative number, 2^31 - 1 otherwise.
    const std::int64_t limit =
        static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + (negative ? 1 : 0);
    std::int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const int d = DigitValue(text[i], base);
        if (d < 0) return std::nullopt;
        magnitude = magnitude * base + d;
        // Testing after each digit keeps the 64-bit magnitude far from overflow, however long the
        // text.
        if (magnitude > limit) return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

KeyFilterAction EditKeyFilter(char32_t typed) {
    if (typed == U' ') return KeyFilterAction::SelectAllAndDrop;
    if ((typed >= U'0' && typed <= U'9') || typed == 8) return KeyFilterAction::Accept;
    return KeyFilterAction::Drop;
}

}  // namespace trevok
