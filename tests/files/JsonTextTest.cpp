// The one JSON writer and escaper: exact bytes, and what it writes reads back.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "files/JsonText.h"

namespace trevok {
namespace {

// Holds a value of each kind, with an empty array and an empty object beside filled ones. The
// expected texts list the members in the order they are set here, so a change of order changes
// both forms.
TJsonValue Sample() {
    TJsonValue doc = TJsonValue::Object();
    doc.Set("name", TJsonValue::String("a \"b\"\n"));
    doc.Set("n", TJsonValue::Integer(-7));
    // A real number without a fraction is expected as 133, with no ".0".
    doc.Set("x", TJsonValue::Real(133.0));
    doc.Set("ok", TJsonValue::Bool(true));
    doc.Set("none", TJsonValue());
    doc.Set("empty", TJsonValue::Array());
    doc.Set("nothing", TJsonValue::Object());
    // Set hands back a reference to the stored value, so the list is filled in place after it has
    // joined the document. No further member is set on the document while the reference is in use.
    TJsonValue& list = doc.Set("list", TJsonValue::Array());
    list.Push(TJsonValue::Real(0.1));
    list.Push(TJsonValue::Object()).Set("k", TJsonValue::Integer(1));
    return doc;
}

TEST(JsonText, OneLineAndPrettyWriteTheSameValue) {
    const std::string line = WriteJsonLine(Sample());
    EXPECT_EQ(line,
              "{\"name\": \"a \\\"b\\\"\\n\", \"n\": -7, \"x\": 133, \"ok\": true, \"none\": null, "
              "\"empty\": [], \"nothing\": {}, \"list\": [0.1, {\"k\": 1}]}\n");
    const std::string pretty = WriteJson(Sample());
    // Searching backwards from position 0 can match only at the start, so this is a test for a
    // prefix.
    EXPECT_EQ(pretty.rfind("{\n  \"name\": \"a \\\"b\\\"\\n\",\n  \"n\": -7,\n", 0), 0u) << pretty;
    EXPECT_NE(pretty.find("  \"list\": [\n    0.1,\n    {\n      \"k\": 1\n    }\n  ]\n}\n"),
              std::string::npos)
        << pretty;
    for (const std::string& text : {line, pretty}) {
        const TResult<TJsonValue> back = ParseJson(text);
        ASSERT_TRUE(back) << back.Error().text;
        // Both layouts are compared through the one-line form, which shows that the layout carries
        // no meaning and that member order survives parsing.
        EXPECT_EQ(WriteJsonLine(*back), line);
    }
    // JSON has no infinity or NaN: such a number is written as null, never as text no reader
    // takes.
    EXPECT_EQ(WriteJsonLine(TJsonValue::Real(std::numeric_limits<double>::quiet_NaN())), "null\n");
    EXPECT_EQ(WriteJsonLine(TJsonValue::Real(-HUGE_VAL)), "null\n");
}

TEST(JsonText, EveryStringIsQuotedOnceAndReadsBack) {
    // The input with a NUL gives its length, 13, because a plain literal would end at that byte.
    // The slash and the 0x7F byte are expected to pass unescaped. A sequence cut short after two
    // bytes gives two replacement characters, one for each byte.
    const struct {
        std::string in, out;
    } cases[] = {
        {"plain /dev/ttyUSB0", "\"plain /dev/ttyUSB0\""},
        {"q\" b\\ s/", "\"q\\\" b\\\\ s/\""},
        {"\n\r\t\b\f", "\"\\n\\r\\t\\b\\f\""},
        {std::string("nul\0esc\x1b del\x7f", 13), "\"nul\\u0000esc\\u001b del\x7f\""},
        {"Gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x98\x80",
         "\"Gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x98\x80\""},
        // Not UTF-8: each byte that starts no valid sequence becomes U+FFFD.
        {"a\xff"
         "b",
         "\"a\xef\xbf\xbd"
         "b\""},
        {"cut \xe2\x82", "\"cut \xef\xbf\xbd\xef\xbf\xbd\""},
        {"\xc0\xaf", "\"\xef\xbf\xbd\xef\xbf\xbd\""},                  // overlong
        {"\xed\xa0\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},  // a surrogate
    };
    for (const auto& c : cases) {
        const std::string quoted = JsonQuoted(c.in);
        EXPECT_EQ(quoted, c.out) << c.in;
        const TResult<TJsonValue> back = ParseJson(quoted);
        ASSERT_TRUE(back) << quoted << ": " << back.Error().text;
        EXPECT_EQ(back->kind, TJsonValue::Kind::String);
        // The parsed text is quoted again instead of being compared with the input, since bytes
        // that were not UTF-8 have already become U+FFFD and cannot come back.
        EXPECT_EQ(JsonQuoted(back->text), quoted);
    }
}

TEST(JsonText, ARefusalIsAResultThatPointsAtItsPlace) {
    const TResult<TJsonValue> named = ParseJson("{\n  \"a\": 1,\n  \"a\": 2}", "f.json");
    ASSERT_FALSE(named);
    EXPECT_EQ(named.Error().kind, TErrorKind::Refused);
    EXPECT_EQ(named.Error().text, "f.json:3:3: \"a\" is given twice");
    const TResult<TJsonValue> unnamed = ParseJson("[1,\n x]");
    ASSERT_FALSE(unnamed);
    EXPECT_EQ(unnamed.Error().text, "2:2: expected a value");
}

}  // namespace
}  // namespace trevok
