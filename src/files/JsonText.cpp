/*
 * Turns JSON text into a tree of TJsonValue and such a tree back into text. ParseJson sends a
 * recursive-descent parser over the text once, from front to back; a refusal travels up through
 * the recursion as a thrown TJsonRefusal and becomes an error result there. Strings are decoded on
 * the way in, while numbers are checked against the grammar but kept as literals until AsInteger
 * reads one. Both writers share one recursive function that differs in its separators and
 * indentation. Strings go out through JsonQuoted, which uses the same UTF-8 check as the parser.
 */
#include "files/JsonText.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <unordered_set>

namespace trevok {

namespace {

// How the parser unwinds from a refusal; ParseJson turns it into its result.
struct TJsonRefusal {
    int line, column;
    std::string what;
};

// Deep enough for any file of ours, shallow enough that recursion cannot run out of stack.
constexpr int kMaxDepth = 64;

// Objects up to this many members are searched for a name given twice; larger ones hash.
constexpr std::size_t kLinearMembers = 16;

// Member names of one object by their place in it, so that growing the object moves nothing
// the set holds.
class TMemberNames {
public:
    // The set's functors keep the address of the object, so the object must stay where it is while
    // this lives. Members meets that by building one on the stack beside the value it fills.
    explicit TMemberNames(const TJsonValue& object)
        : set_(0, Hash{&object}, Equal{&object}), object_(object) {}

    // False when the newest member's name was given before; then earlier is its first place.
    bool AddNewest(std::size_t& earlier) {
        // Must run once after each append: from the 17th member on, the set learns of names one at
        // a time, and a skipped call would leave a name out of it.
        const std::size_t n = object_.members.size();
        if (n <= kLinearMembers) {
            for (std::size_t i = 0; i + 1 < n; ++i)
                if (object_.members[i].first == object_.members[n - 1].first) {
                    earlier = i;
                    return false;
                }
            // At exactly 16 members, by now known to differ, places 0 to 15 go into the set.
            // Without this a 17th member could repeat one of them unnoticed.
            if (n == kLinearMembers)
                for (std::size_t i = 0; i < n; ++i) set_.insert(i);
            return true;
        }
        // Hashing a place hashes the name standing there. If members 0 and 20 are both "a",
        // inserting 20 finds the equal entry 0, so earlier becomes 0 and added is false.
        const auto [at, added] = set_.insert(n - 1);
        earlier = *at;
        return added;
    }

private:
    struct Hash {
        const TJsonValue* object;
        std::size_t operator()(std::size_t i) const {
            return std::hash<std::string>()(object->members[i].first);
        }
    };
    struct Equal {
        const TJsonValue* object;
        bool operator()(std::size_t a, std::size_t b) const {
            return object->members[a].first == object->members[b].first;
        }
    };
    std::unordered_set<std::size_t, Hash, Equal> set_;
    const TJsonValue& object_;
};

// Length of the UTF-8 sequence at text[at], 0 when it is not valid UTF-8.
std::size_t Utf8LengthAt(std::string_view text, std::size_t at) {
    // A place past the end reads as 0, which is no continuation byte, so a sequence cut off by the
    // end of the text counts as invalid and nothing beyond it is read.
    const auto byte = [&](std::size_t i) {
        return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0u;
    };
    // ASCII ends up at the final return 0 as well, so both callers deal with bytes below 0x80
    // before they ask.
    const unsigned c = byte(0);
    const auto cont = [&](std::size_t i) { return (byte(i) & 0xC0) == 0x80; };
    // C0 and C1 are left out because they could begin nothing but an overlong form of an ASCII
    // character.
    if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        const unsigned c1 = byte(1);
        // E0 followed by less than A0 would be an overlong form, and ED followed by A0 or more
        // would encode a surrogate: ED A0 80 would be U+D800.
        if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 >= 0xA0)) return 0;
        return cont(1) && cont(2) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        const unsigned c1 = byte(1);
        // F0 followed by less than 90 is overlong; F4 followed by 90 or more lies beyond U+10FFFF,
        // the last code point.
        if ((c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 >= 0x90)) return 0;
        return cont(1) && cont(2) && cont(3) ? 4 : 0;
    }
    return 0;
}

// Recursive descent with one character of lookahead: Value picks a reader by the character under
// at_, and that reader leaves at_ just behind what it consumed. The position moves through Advance
// alone, which keeps line_ and column_ in step with at_. An instance serves one call of Document,
// since nothing resets the position or the value count.
class TParser {
public:
    explicit TParser(std::string_view text) : text_(text) {}

    TJsonValue Document() {
        // A byte order mark is no blank to SkipBlanks and would be refused as a value, so it goes
        // first. On a text shorter than three bytes substr just returns what there is.
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") Advance(3);
        SkipBlanks();
        TJsonValue v = Value(0);
        SkipBlanks();
        if (at_ < text_.size()) Fail("unexpected text after the end of the document");
        return v;
    }

private:
    // Reports the current position, so it has to be called before moving past the offending
    // character.
    [[noreturn]] void Fail(const std::string& what) const {
        throw TJsonRefusal{line_, column_, what};
    }

    // Stops at the end of the text, so a count that is too large does no harm. In "é", bytes C3
    // A9, the first byte raises the column and the second does not.
    void Advance(std::size_t n = 1) {
        for (std::size_t i = 0; i < n && at_ < text_.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(text_[at_++]);
            if (c == '\n') {
                ++line_;
                column_ = 1;
            } else if ((c & 0xC0) != 0x80) {
                ++column_;  // a character, not each byte of one
            }
        }
    }

    bool AtEnd() const { return at_ >= text_.size(); }
    // The '\0' at the end matches none of the characters the grammar looks for, which spares the
    // callers a bounds check. A NUL byte in the text looks the same, so AtEnd has to tell the two
    // apart.
    char Peek() const { return AtEnd() ? '\0' : text_[at_]; }

    void SkipBlanks() {
        while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r'))
            Advance();
    }

    // The wording of what must fit both messages: "expected ',' or '}'" and "the file ends where
    // ',' or '}' belongs".
    void Expect(char c, const char* what) {
        if (Peek() != c)
            Fail(AtEnd() ? std::string("the file ends where ") + what + " belongs"
                         : std::string("expected ") + what);
        Advance();
    }

    TJsonValue Value(int depth) {
        // The outermost value has depth 0 and each container passes on depth + 1. So 65 arrays
        // inside one another pass, the innermost empty, and a 66th is refused.
        if (depth > kMaxDepth) Fail("nested deeper than " + std::to_string(kMaxDepth) + " levels");
        // Each value costs a hundred bytes or more in memory; a file of nothing but "0," would
        // otherwise take gigabytes.
        if (++values_ > kMaxJsonValues)
            Fail("more than " + std::to_string(kMaxJsonValues) + " values in one file");
        TJsonValue v;
        // Taken before anything is read, so it marks the value's first character. Callers skip
        // blanks first, or it would point at those.
        v.line = line_;
        v.column = column_;
        switch (Peek()) {
            case '{': Members(v, depth); break;
            case '[': Items(v, depth); break;
            case '"':
                v.kind = TJsonValue::Kind::String;
                v.text = StringBody();
                break;
            case 't': Word(v, "true", TJsonValue::Kind::Bool, true); break;
            case 'f': Word(v, "false", TJsonValue::Kind::Bool, false); break;
            case 'n': Word(v, "null", TJsonValue::Kind::Null, false); break;
            default:
                if (Peek() == '-' || (Peek() >= '0' && Peek() <= '9')) {
                    v.kind = TJsonValue::Kind::Number;
                    v.text = Number();
                } else {
                    Fail(AtEnd() ? "the file ends where a value belongs" : "expected a value");
                }
        }
        return v;
    }

    // Compares the whole word before moving, so a misspelt one is reported at its first letter.
    // What follows is not looked at here: in "truex" the word is accepted and the x is refused by
    // whichever caller reads on.
    void Word(TJsonValue& v, std::string_view word, TJsonValue::Kind kind, bool b) {
        if (text_.substr(at_, word.size()) != word) Fail("expected a value");
        Advance(word.size());
        v.kind = kind;
        v.boolean = b;
    }

    void Members(TJsonValue& v, int depth) {
        v.kind = TJsonValue::Kind::Object;
        Advance();
        SkipBlanks();
        // The empty object is settled before the loop because the loop insists on a name each time
        // round. That is also what refuses the trailing comma in {"a":1,}.
        if (Peek() == '}') {
            Advance();
            return;
        }
        TMemberNames names(v);
        for (;;) {
            SkipBlanks();
            // Kept because StringBody moves on: a name given twice is reported at its own opening
            // quote, not behind it.
            const int line = line_, column = column_;
            if (Peek() != '"')
                Fail(AtEnd() ? "the file ends inside an object"
                             : "expected a member name in double quotes");
            // The name goes in with a null value first, since AddNewest compares names by their
            // place in members. A repeated name is thus refused before its value is parsed.
            v.members.emplace_back(StringBody(), TJsonValue());
            std::size_t earlier = 0;
            if (!names.AddNewest(earlier))
                throw TJsonRefusal{line, column,
                                   JsonQuoted(v.members.back().first) + " is given twice"};
            SkipBlanks();
            Expect(':', "':' after the member name");
            SkipBlanks();
            // The nested call fills a value of its own and leaves v.members alone, so back() is
            // still the member just named.
            v.members.back().second = Value(depth + 1);
            SkipBlanks();
            if (Peek() == ',') {
                Advance();
                continue;
            }
            Expect('}', "',' or '}'");
            return;
        }
    }

    void Items(TJsonValue& v, int depth) {
        v.kind = TJsonValue::Kind::Array;
        Advance();
        SkipBlanks();
        if (Peek() == ']') {
            Advance();
            return;
        }
        // After a comma an element must follow: in [1,] Value meets the ']' and refuses it.
        for (;;) {
            SkipBlanks();
            v.items.push_back(Value(depth + 1));
            SkipBlanks();
            if (Peek() == ',') {
                Advance();
                continue;
            }
            Expect(']', "',' or ']'");
            return;
        }
    }

    // Walks over the literal to check its form and returns that stretch of text unconverted, so
    // 1.50 stays 1.50 and a number too large for a double loses nothing.
    std::string Number() {
        const std::size_t start = at_;
        // Moves past a run of digits and tells whether there was at least one; that is how "1."
        // and "1e" get refused.
        auto digits = [this] {
            const std::size_t from = at_;
            while (Peek() >= '0' && Peek() <= '9') Advance();
            return at_ > from;
        };
        if (Peek() == '-') Advance();
        // A leading zero stands alone. Of 012 just the 0 is taken, and the caller then refuses the
        // 1 because it is no comma, bracket or end.
        if (Peek() == '0') {
            Advance();
        } else if (!digits()) {
            Fail("expected a digit");
        }
        if (Peek() == '.') {
            Advance();
            if (!digits()) Fail("expected a digit after the decimal point");
        }
        if (Peek() == 'e' || Peek() == 'E') {
            Advance();
            if (Peek() == '+' || Peek() == '-') Advance();
            if (!digits()) Fail("expected a digit in the exponent");
        }
        return std::string(text_.substr(start, at_ - start));
    }

    unsigned Hex4() {
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = Peek();
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f')
                v |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                v |= static_cast<unsigned>(c - 'A' + 10);
            else
                Fail("expected four hex digits after \\u");
            Advance();
        }
        return v;
    }

    // U+20AC takes the three-byte branch and becomes E2 82 AC. StringBody rules out surrogates
    // beforehand, and a joined pair cannot exceed U+10FFFF, so four bytes are enough.
    static void PutUtf8(std::string& out, unsigned cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // Reads member names and string values alike. What it returns is decoded and valid UTF-8,
    // because escapes pass through PutUtf8 and raw bytes from 0x80 up through Utf8LengthAt.
    std::string StringBody() {
        Advance();  // the opening quote
        std::string out;
        for (;;) {
            if (AtEnd()) Fail("the file ends inside a string");
            const unsigned char c = static_cast<unsigned char>(Peek());
            if (c == '"') {
                Advance();
                return out;
            }
            if (c < 0x20) Fail("a control character inside a string (write it as \\n, \\t, ...)");
            if (c == '\\') {
                Advance();
                const char e = Peek();
                // The two strings run in parallel: the character at a place in simple stands for
                // the one at the same place in mapped, so n at index 5 gives a newline. A new
                // escape needs an entry in both, at the same index.
                const char* simple = "\"\\/bfnrt";
                const char* mapped = "\"\\/\b\f\n\r\t";
                bool done = false;
                for (int i = 0; simple[i]; ++i)
                    if (e == simple[i]) {
                        out += mapped[i];
                        Advance();
                        done = true;
                    }
                if (done) continue;
                if (e != 'u') Fail("unknown escape in a string");
                Advance();
                unsigned cp = Hex4();
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    if (text_.substr(at_, 2) != "\\u") Fail("a lone surrogate in a string");
                    Advance(2);
                    const unsigned low = Hex4();
                    if (low < 0xDC00 || low > 0xDFFF) Fail("a lone surrogate in a string");
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                    Fail("a lone surrogate in a string");
                }
                PutUtf8(out, cp);
                continue;
            }
            if (c < 0x80) {
                out += static_cast<char>(c);
                Advance();
                continue;
            }
            const std::size_t n = Utf8LengthAt(text_, at_);
            if (n == 0) Fail("bytes that are not UTF-8");
            out.append(text_.substr(at_, n));
            Advance(n);
        }
    }

    // A view, so the caller's text must outlive the parser. The finished tree owns its strings and
    // does not need it.
    std::string_view text_;
    std::size_t at_ = 0;
    int line_ = 1, column_ = 1;
    std::size_t values_ = 0;
};

// Pretty: two blanks per level, each member and element on a line of its own. One line:
// ", " between members and elements, as the command line prints them.
void Write(const TJsonValue& v, int depth, bool oneLine, std::string& out) {
    // A value writes no indentation before itself, as it may follow a member name on the same
    // line. The container puts inner before each entry and outer before its closing bracket: at
    // depth 1 that is four blanks and two.
    const std::string inner =
        oneLine ? "" : std::string(static_cast<std::size_t>(2 * (depth + 1)), ' ');
    const std::string outer = oneLine ? "" : std::string(static_cast<std::size_t>(2 * depth), ' ');
    const char* open = oneLine ? "" : "\n";
    const char* between = oneLine ? ", " : ",\n";
    const char* last = oneLine ? "" : "\n";
    switch (v.kind) {
        case TJsonValue::Kind::Null: out += "null"; break;
        case TJsonValue::Kind::Bool: out += v.boolean ? "true" : "false"; break;
        // Copied unchecked, so text must already be a valid literal. The parser, Integer and Real
        // provide one; code that fills in a Number by hand has to do so too.
        case TJsonValue::Kind::Number: out += v.text; break;
        case TJsonValue::Kind::String: out += JsonQuoted(v.text); break;
        case TJsonValue::Kind::Array:
            if (v.items.empty()) {
                out += "[]";
                break;
            }
            out += std::string("[") + open;
            for (std::size_t i = 0; i < v.items.size(); ++i) {
                out += inner;
                Write(v.items[i], depth + 1, oneLine, out);
                out += i + 1 < v.items.size() ? between : last;
            }
            out += outer + "]";
            break;
        case TJsonValue::Kind::Object:
            if (v.members.empty()) {
                out += "{}";
                break;
            }
            out += std::string("{") + open;
            for (std::size_t i = 0; i < v.members.size(); ++i) {
                out += inner + JsonQuoted(v.members[i].first) + ": ";
                Write(v.members[i].second, depth + 1, oneLine, out);
                out += i + 1 < v.members.size() ? between : last;
            }
            out += outer + "}";
            break;
    }
}

}  // namespace

TJsonValue TJsonValue::Integer(std::int64_t v) {
    TJsonValue j = Make(Kind::Number);
    j.text = std::to_string(v);
    return j;
}

TJsonValue TJsonValue::Real(double v) {
    if (!std::isfinite(v)) return TJsonValue();  // JSON has no such number
    TJsonValue j = Make(Kind::Number);
    char buf[64];
    // Without a format to_chars picks the shortest form, whatever the locale. The longest for a
    // double has 24 characters, so 64 are plenty. 2.0 becomes "2", which AsInteger then accepts as
    // an integer.
    const auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    j.text.assign(buf, p);
    return j;
}

TJsonValue TJsonValue::Bool(bool v) {
    TJsonValue j = Make(Kind::Bool);
    j.boolean = v;
    return j;
}

TJsonValue TJsonValue::String(std::string s) {
    TJsonValue j = Make(Kind::String);
    j.text = std::move(s);
    return j;
}

// Looks through members whatever the kind, so a value without members gives nullptr. The pointer
// leads into the vector and may dangle once a member is added.
const TJsonValue* TJsonValue::Find(std::string_view name) const {
    for (const auto& [key, value] : members)
        if (key == name) return &value;
    return nullptr;
}

TJsonValue* TJsonValue::Find(std::string_view name) {
    return const_cast<TJsonValue*>(std::as_const(*this).Find(name));
}

// Leaves kind as it is: on a value that is no Object the member is stored, but the writers pass
// over it. The reference returned holds until the next member is appended.
TJsonValue& TJsonValue::Set(const std::string& name, TJsonValue value) {
    if (TJsonValue* old = Find(name)) {
        // Keeps where it stood, so a later refusal can still point at it.
        value.line = old->line;
        value.column = old->column;
        return *old = std::move(value);
    }
    return members.emplace_back(name, std::move(value)).second;
}

std::optional<std::int64_t> TJsonValue::AsInteger() const {
    if (kind != Kind::Number) return std::nullopt;
    std::int64_t v = 0;
    const char* end = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data(), end, v);
    // from_chars stops at the first character that does not fit: for 1.5 it yields 1 with p at the
    // point, so p != end refuses it, and 1e3 likewise. 9223372036854775808 is one too large and
    // sets ec.
    if (ec != std::errc() || p != end) return std::nullopt;
    return v;
}

std::string JsonPlace(const std::string& source, int line, int column) {
    return (source.empty() ? "" : source + ":") + std::to_string(line) + ":" +
           std::to_string(column);
}

TResult<TJsonValue> ParseJson(std::string_view text, const std::string& source) {
    // Catches refusals and nothing else; running out of memory, for one, still reaches the caller
    // as an exception.
    try {
        return TParser(text).Document();
    } catch (const TJsonRefusal& r) {
        return TError{TErrorKind::Refused, JsonPlace(source, r.line, r.column) + ": " + r.what};
    }
}

std::string WriteJson(const TJsonValue& value) {
    std::string out;
    Write(value, 0, false, out);
    out += '\n';
    return out;
}

std::string WriteJsonLine(const TJsonValue& value) {
    std::string out;
    Write(value, 0, true, out);
    out += '\n';
    return out;
}

// Does not touch kind either, and the reference holds until the next element is appended.
TJsonValue& TJsonValue::Push(TJsonValue value) { return items.emplace_back(std::move(value)); }

std::string JsonQuoted(std::string_view s) {
    std::string out = "\"";
    for (std::size_t at = 0; at < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[at]);
        if (c >= 0x80) {
            // Names from the system (files, ports) need not be UTF-8; JSON must be.
            const std::size_t n = Utf8LengthAt(s, at);
            if (n == 0) {
                // One mark for each bad byte, then on with the very next one, so a good character
                // after it survives. ED A0 80 gives three marks.
                out += "\xEF\xBF\xBD";  // U+FFFD
                ++at;
            } else {
                out.append(s.substr(at, n));
                at += n;
            }
            continue;
        }
        ++at;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                if (c < 0x20) {
                    const char* hex = "0123456789abcdef";
                    out += "\\u00";
                    out += hex[c >> 4];
                    out += hex[c & 0xF];
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

}  // namespace trevok
