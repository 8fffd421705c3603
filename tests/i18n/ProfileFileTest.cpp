/*
 * Checks the reader and writer of the INI format on bytes held in memory, without touching the
 * disk. Reads go through a table of cases that each parse a small file and ask for one value. The
 * write tests call SetString on a parsed file and compare ToBytes with the full expected content,
 * so a change to a neighbouring line shows too. The last tests cover the encodings a file may have
 * and the UTF conversions beneath them.
 */
#include <gtest/gtest.h>

#include <limits>

#include "i18n/ProfileFile.h"
#include "i18n/Utf.h"

namespace trevok {
namespace {

// One read: the bytes of a file, the question put to it and the answer. The name also becomes part
// of the test's name, so it must be unique and made of letters and digits.
struct ReadCase {
    const char* name;
    std::string file;
    std::u16string section;
    std::u16string key;
    std::u16string def;
    // Room in UTF-16 units, counting a closing zero, so a result has at most size - 1 units and
    // size 0 gives an empty one.
    std::size_t size;
    std::u16string expected;
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of ReadCase.
// Without it a failure would print the raw bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ProfileRead : public testing::TestWithParam<ReadCase> {};

TEST_P(ProfileRead, GetString) {
    const auto& c = GetParam();
    const auto file = TProfileFile::FromBytes(c.file);
    EXPECT_EQ(file.GetString(c.section, c.key, c.def, c.size), c.expected);
}

const std::u16string k70(70, u'x');

// The NUL case passes its length, 12, because a plain literal would end at the NUL. In the
// surrogate case size 3 leaves two units: 'a' fits, but the emoji needs two more, so the whole
// pair is dropped rather than halved. Blanks go before quotes do, which is why those inside the
// quotes survive.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileRead,
    testing::Values(
        ReadCase{"NamesIgnoreCase", "[English]\nStr7=Index 1\n", u"eNGLISH", u"STR7", u"d", 64,
                 u"Index 1"},
        ReadCase{"CyrillicSectionIgnoresCase", "[Русский]\nk=v\n", u"РУССКИЙ", u"k", u"d", 64,
                 u"v"},
        ReadCase{"EmptyValueIsNotMissing", "[A]\nk=\n", u"A", u"k", u"d", 64, u""},
        ReadCase{"MissingKey", "[A]\nj=x\n", u"A", u"k", u"d", 64, u"d"},
        ReadCase{"MissingSection", "[B]\nk=x\n", u"A", u"k", u"d", 64, u"d"},
        ReadCase{"KeyOfNextSectionDoesNotCount", "[A]\n[B]\nk=x\n", u"A", u"k", u"d", 64, u"d"},
        ReadCase{"BlanksDropped", "[A]\n  k \t=  spaced out \t\n", u"A", u"k", u"d", 64,
                 u"spaced out"},
        ReadCase{"DoubleQuotesDropped", "[A]\nk= \" quoted \" \n", u"A", u"k", u"d", 64,
                 u" quoted "},
        ReadCase{"SingleQuotesDropped", "[A]\nk='single'\n", u"A", u"k", u"d", 64, u"single"},
        ReadCase{"MismatchedQuotesKept", "[A]\nk=\"mixed'\n", u"A", u"k", u"d", 64, u"\"mixed'"},
        ReadCase{"CrLfLines", "[A]\r\nk=v\r\n", u"A", u"k", u"d", 64, u"v"},
        ReadCase{"NoNewlineAtEnd", "[A]\nk=v", u"A", u"k", u"d", 64, u"v"},
        ReadCase{"FirstOfRepeatedKeys", "[A]\nk=1\nk=2\n", u"A", u"k", u"d", 64, u"1"},
        ReadCase{"CommentLineIsNoKey", "[A]\n;k=1\nk=2\n", u"A", u"k", u"d", 64, u"2"},
        ReadCase{"NulEndsTheLine", std::string("[A]\nk=ab\0cd\n", 12), u"A", u"k", u"d", 64, u"ab"},
        ReadCase{"ValueCutToSizeMinusOne", "[A]\nk=" + std::string(70, 'x') + "\n", u"A", u"k",
                 u"d", 64, k70.substr(0, 63)},
        ReadCase{"DefaultCutAlike", "", u"A", u"k", u"abcdef", 4, u"abc"},
        ReadCase{"NoHalfSurrogatePairAtTheCut", "[A]\nk=a\xF0\x9F\x98\x80\n", u"A", u"k", u"d", 3,
                 u"a"},
        ReadCase{"SizeZeroGivesNothing", "[A]\nk=v\n", u"A", u"k", u"d", 0, u""}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty value gives the default here, just like a missing key, although GetString tells the two
// apart. Text without leading digits gives 0, "12abc" gives 12, and 99999999999 is held at the
// largest 32-bit value, 2147483647.
TEST(ProfileFile, GetIntReadsDecimalWithDefault) {
    const auto file = TProfileFile::FromBytes(
        "[S]\nplain=5\nneg=-3\nempty=\ntail=12abc\nword=abc\nhuge=99999999999\n"
        "spaced= 7 \nquoted=\"4\"\n");
    struct {
        std::u16string key;
        std::int32_t expected;
    } cases[] = {{u"plain", 5},
                 {u"neg", -3},
                 {u"empty", 77},
                 {u"missing", 77},
                 {u"tail", 12},
                 {u"word", 0},
                 {u"huge", std::numeric_limits<std::int32_t>::max()},
                 {u"spaced", 7},
                 {u"quoted", 4}};
    for (const auto& c : cases) {
        EXPECT_EQ(file.GetInt(u"s", c.key, 77), c.expected) << Utf16ToUtf8(c.key);
    }
    EXPECT_EQ(file.GetInt(u"other", u"plain", 77), 77);
}

TEST(ProfileFile, SectionNamesInFileOrderAndCutToRoom) {
    const auto file =
        TProfileFile::FromBytes("x=before any section\n[abc]\nk=v\n[ defgh ]\n[ABC]\n[]\n[last]\n");
    using Names = std::vector<std::u16string>;
    // [ABC] repeats [abc] apart from case and is listed once, the nameless [] is skipped, and the
    // blanks inside [ defgh ] are dropped.
    EXPECT_EQ(file.SectionNames(1024), (Names{u"abc", u"defgh", u"last"}));
    // 7 units of room after the closing zero: "abc\0" takes 4, "de\0" what is left.
    EXPECT_EQ(file.SectionNames(8), (Names{u"abc", u"de"}));
    // One unit goes to the closing zero and "abc" with its own zero takes the other four, so
    // nothing is left for a second name.
    EXPECT_EQ(file.SectionNames(5), (Names{u"abc"}));
    EXPECT_EQ(file.SectionNames(1), Names{});
    EXPECT_EQ(TProfileFile::FromBytes("").SectionNames(1024), Names{});
}

// A changed value keeps its line and the key's spelling in the file, so writing "K" leaves "k". A
// new key goes after the section's last key, ahead of the blank line, and a new section goes to
// the end. Line endings follow the file, here LF.
TEST(ProfileFile, WritesKeepTheRestOfTheFile) {
    const std::string original = "; note\n[A]\nk=1\nj=2\n\n[B]\nx=1\n";
    auto file = TProfileFile::FromBytes(original);
    ASSERT_TRUE(file.SetString(u"a", u"K", u"9"));
    EXPECT_EQ(file.ToBytes(), "; note\n[A]\nk=9\nj=2\n\n[B]\nx=1\n");
    ASSERT_TRUE(file.SetString(u"A", u"new", u"3"));
    EXPECT_EQ(file.ToBytes(), "; note\n[A]\nk=9\nj=2\nnew=3\n\n[B]\nx=1\n");
    ASSERT_TRUE(file.SetString(u"C", u"z", u"1"));
    EXPECT_EQ(file.ToBytes(), "; note\n[A]\nk=9\nj=2\nnew=3\n\n[B]\nx=1\n[C]\nz=1\n");
}

TEST(ProfileFile, WriteAfterUnterminatedLastLineAndIntoNewFile) {
    auto file = TProfileFile::FromBytes("[A]\r\nk=1");
    // The last line has no ending, so it must get one first; otherwise the new key would run into
    // the value as "k=1j=2".
    ASSERT_TRUE(file.SetString(u"A", u"j", u"2"));
    EXPECT_EQ(file.ToBytes(), "[A]\r\nk=1\r\nj=2\r\n");

    // An empty file has no line ending to copy, and CR LF is used. The second write has to find
    // the section made by the first instead of adding another.
    TProfileFile fresh;
    ASSERT_TRUE(fresh.SetString(u"English", u"Str0", u"X"));
    ASSERT_TRUE(fresh.SetString(u"English", u"Str1", u"Y"));
    EXPECT_EQ(fresh.ToBytes(), "[English]\r\nStr0=X\r\nStr1=Y\r\n");
}

// Reading drops outer blanks and one matching pair of quotes, so the writer has to protect such
// values: " lead" written bare would come back as "lead". The file is parsed again from its bytes
// to prove the text itself carries the value.
TEST(ProfileFile, WrittenValuesReadBackUnchanged) {
    for (std::u16string value : {u"", u" lead", u"trail\t", u"\"q\"", u"'s'", u"a=b;c", u"'x"}) {
        auto file = TProfileFile::FromBytes("[A]\nk=old\n");
        ASSERT_TRUE(file.SetString(u"A", u"k", value));
        EXPECT_EQ(TProfileFile::FromBytes(file.ToBytes()).GetString(u"A", u"k", u"d", 64), value)
            << Utf16ToUtf8(value);
    }
}

// Each refused piece would read back as something else: a line feed starts a new line, '=' ends
// the key early, ']' closes the section name, and a NUL ends the line. A blank key has no name
// left once trimmed. A refusal must leave the bytes untouched.
TEST(ProfileFile, RefusesWhatCannotStandOnOneLine) {
    const std::string original = "[A]\nk=1\n";
    auto file = TProfileFile::FromBytes(original);
    EXPECT_FALSE(file.SetString(u"A", u"k", u"two\nlines"));
    EXPECT_FALSE(file.SetString(u"A", u"k=", u"v"));
    EXPECT_FALSE(file.SetString(u"A]", u"k", u"v"));
    EXPECT_FALSE(file.SetString(u"", u"k", u"v"));
    EXPECT_FALSE(file.SetString(u"A", u" ", u"v"));
    EXPECT_FALSE(file.SetString(u"A", u"k", std::u16string(u"a\0b", 3)));
    EXPECT_EQ(file.ToBytes(), original);
}

TEST(ProfileFile, Utf16LeFileReadAndWrittenBackAsUtf16Le) {
    const std::string original =
        "\xFF\xFE" + UnitsToUtf16LeBytes(u"[Русский]\r\nStr0=Выравнивание\r\n");
    auto file = TProfileFile::FromBytes(original);
    EXPECT_EQ(file.GetEncoding(), TProfileFile::Encoding::Utf16Le);
    EXPECT_EQ(file.GetString(u"русский", u"str0", u"d", 64), u"Выравнивание");

    ASSERT_TRUE(file.SetString(u"日本語", u"Str0", u"位置合わせ 😀"));
    // The old bytes stay as a prefix and the new section is added in the same encoding, without a
    // second mark.
    EXPECT_EQ(file.ToBytes(), original + UnitsToUtf16LeBytes(u"[日本語]\r\nStr0=位置合わせ 😀\r\n"));
    const auto again = TProfileFile::FromBytes(file.ToBytes());
    EXPECT_EQ(again.GetString(u"日本語", u"Str0", u"d", 64), u"位置合わせ 😀");
    EXPECT_EQ(again.SectionNames(1024), (std::vector<std::u16string>{u"Русский", u"日本語"}));
}

TEST(ProfileFile, Utf8FileKeepsItsMarkAndItsBadBytes) {
    const std::string original = "\xEF\xBB\xBF[A]\nk=\xFF\xC3(\nw=Ελληνικά\n";
    auto file = TProfileFile::FromBytes(original);
    EXPECT_EQ(file.GetEncoding(), TProfileFile::Encoding::Utf8WithBom);
    // FF and the C3 that lacks its second byte each read as one replacement character, while '('
    // survives. The write below must still keep the raw bytes, so the file cannot be rebuilt from
    // the decoded text.
    EXPECT_EQ(file.GetString(u"A", u"k", u"d", 64), u"\uFFFD\uFFFD(");
    EXPECT_EQ(file.GetString(u"A", u"w", u"d", 64), u"Ελληνικά");
    ASSERT_TRUE(file.SetString(u"A", u"n", u"ü"));
    EXPECT_EQ(file.ToBytes(), original + "n=\xC3\xBC\n");
}

TEST(ProfileFile, OddLengthUtf16LeFileDoesNotBreakReading) {
    // The final 41 is half a unit: it belongs to no character, but ToBytes has to return it.
    const std::string bytes = "\xFF\xFE" + UnitsToUtf16LeBytes(u"[A]\nk=v\n") + "\x41";
    const auto file = TProfileFile::FromBytes(bytes);
    EXPECT_EQ(file.GetString(u"A", u"k", u"d", 64), u"v");
    EXPECT_EQ(file.ToBytes(), bytes);
}

TEST(Utf, ConversionsReplaceWhatIsMalformed) {
    // Covers UTF-8 lengths of one to four bytes; the emoji is also a surrogate pair in UTF-16.
    const std::u16string text = u"Aé€😀日";
    EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(text)), text);
    EXPECT_EQ(Utf16ToUtf8(text), "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xE6\x97\xA5");
    // An overlong slash, an encoded surrogate, a cut sequence at the end.
    EXPECT_EQ(Utf8ToUtf16("\xC0\xAF|\xED\xA0\x80|\xE2\x82"), u"\uFFFD\uFFFD|\uFFFD|\uFFFD");
    // Each lone surrogate becomes EF BF BD. The expected literal is split before 'b' because that
    // is a hex digit and would be read as part of the escape.
    EXPECT_EQ(Utf16ToUtf8(std::u16string{u'a', char16_t(0xD800), u'b', char16_t(0xDC00)}),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD");
}

}  // namespace
}  // namespace trevok
