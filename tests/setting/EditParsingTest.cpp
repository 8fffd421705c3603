/*
 * Pins down which typed text counts as a number and which keys an edit lets through. The two
 * functions are tested apart: the parser must still refuse letters and stray blanks by itself,
 * giving no value instead of a partial number.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "setting/EditParsing.h"

using namespace trevok;

TEST(ParseEditInteger, WholeTextMustBeANumber) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> value;
    };
    // Leading blanks, one sign and the hexadecimal prefixes $ and 0x are accepted. The range
    // applies to the signed result, so -2147483648 fits and 2147483648 does not; $80000000 is
    // refused, not wrapped to a negative number.
    const Case cases[] = {
        {"", std::nullopt},
        {" ", std::nullopt},
        {"-", std::nullopt},
        {"+", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"12 ", std::nullopt},
        {"1 2", std::nullopt},
        {"4a", std::nullopt},
        {"a", std::nullopt},
        {"\t5", std::nullopt},
        {"1.5", std::nullopt},
        {"0x1G", std::nullopt},
        {"- 5", std::nullopt},
        {"0", 0},
        {" 12", 12},
        {"   -7", -7},
        {"+5", 5},
        {"0123", 123},
        {"0x1F", 31},
        {"0X1f", 31},
        {"$ff", 255},
        {"-$10", -16},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999", std::nullopt},
        {"$80000000", std::nullopt},
        {"00000000000000000042", 42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        EXPECT_EQ(ParseEditInteger(c.text), c.value);
    }
}

TEST(EditKeyFilter, DigitsAndBackspacePassBlankSelectsAllRestIsDropped) {
    for (char32_t c = U'0'; c <= U'9'; ++c) EXPECT_EQ(EditKeyFilter(c), KeyFilterAction::Accept);
    EXPECT_EQ(EditKeyFilter(8), KeyFilterAction::Accept);
    EXPECT_EQ(EditKeyFilter(U' '), KeyFilterAction::SelectAllAndDrop);
    // Digits of other scripts are dropped as well, so only '0' to '9' count as digits here.
    for (char32_t c :
         {U'a', U'Z', U'-', U'+', U'$', U'x', U'\t', U'\r', char32_t{127},
          char32_t{0x663} /* Arabic-Indic three */, char32_t{0xFF11} /* fullwidth 1 */})
        EXPECT_EQ(EditKeyFilter(c), KeyFilterAction::Drop) << static_cast<unsigned>(c);
}
