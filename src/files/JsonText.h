#pragma once
// The program's one JSON reader and writer, for files that people keep in version control: every
// value remembers where it stood (line and column, for refusals that point at it), objects keep
// their members in file order, and numbers keep the text they were written with, so a member
// this program does not know comes back out as it went in.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "device/Result.h"

namespace trevok {

struct TJsonValue {
    enum class Kind { Null, Bool, Number, String, Array, Object };

    Kind kind = Kind::Null;
    bool boolean = false;
    std::string text;  // a string's contents, a number's literal as written
    std::vector<TJsonValue> items;
    std::vector<std::pair<std::string, TJsonValue>> members;
    int line = 0, column = 0;

    static TJsonValue Integer(std::int64_t v);
    // The shortest text that reads back as v; null for infinities and NaN.
    static TJsonValue Real(double v);
    static TJsonValue Bool(bool v);
    static TJsonValue String(std::string s);
    // Special members defined after the class, where a member pair holding a value is a
    // complete type (clang with the GNU standard library insists on that).
    TJsonValue();
    TJsonValue(const TJsonValue&);
    TJsonValue(TJsonValue&&) noexcept;
    TJsonValue& operator=(const TJsonValue&);
    TJsonValue& operator=(TJsonValue&&) noexcept;
    ~TJsonValue();

    static TJsonValue Object();
    static TJsonValue Array();
    static TJsonValue Make(Kind k);

    // The member of that name, or nullptr.
    const TJsonValue* Find(std::string_view name) const;
    TJsonValue* Find(std::string_view name);
    // Replaces the member's value in place, or appends the member.
    TJsonValue& Set(const std::string& name, TJsonValue value);
    // Appends an element to an array.
    TJsonValue& Push(TJsonValue value);
    // A number without fraction or exponent that fits in 64 bits.
    std::optional<std::int64_t> AsInteger() const;
};

inline TJsonValue::TJsonValue() = default;
inline TJsonValue::TJsonValue(const TJsonValue&) = default;
inline TJsonValue::TJsonValue(TJsonValue&&) noexcept = default;
inline TJsonValue& TJsonValue::operator=(const TJsonValue&) = default;
inline TJsonValue& TJsonValue::operator=(TJsonValue&&) noexcept = default;
inline TJsonValue::~TJsonValue() = default;

inline TJsonValue TJsonValue::Make(Kind k) {
    TJsonValue v;
    v.kind = k;
    return v;
}
inline TJsonValue TJsonValue::Object() { return Make(Kind::Object); }
inline TJsonValue TJsonValue::Array() { return Make(Kind::Array); }

// The most values one text may hold: far beyond any file of ours, and what keeps the memory
// a text takes bounded whatever its shape.
inline constexpr std::size_t kMaxJsonValues = 100'000;

// "SOURCE:line:col", or "line:col" without a source (both counted from 1): where a refusal
// points.
[[nodiscard]] std::string JsonPlace(const std::string& source, int line, int column);

// Parses a whole text (UTF-8, one value, blanks around it). A member name given twice in one
// object is refused too: which of the two counts would be a guess. A refusal's text is
// "SOURCE:line:col: what is wrong". Time and memory grow with the text's length.
[[nodiscard]] TResult<TJsonValue> ParseJson(std::string_view text, const std::string& source = "");

// Two blanks per level, every member and every array element on a line of its own, a newline
// at the end.
[[nodiscard]] std::string WriteJson(const TJsonValue& value);

// The whole value on one line, members and elements after ", ", names before ": ", and a
// newline at the end: what the command line prints, and the targets file.
[[nodiscard]] std::string WriteJsonLine(const TJsonValue& value);

// A JSON string literal of s; every string this program writes as JSON goes through it. Bytes
// that are not UTF-8 become U+FFFD, control characters escapes.
[[nodiscard]] std::string JsonQuoted(std::string_view s);

}  // namespace trevok
