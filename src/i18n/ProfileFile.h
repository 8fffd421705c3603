#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace trevok {

// Reading stops at this many bytes; a longer file is read in part and never rewritten.
inline constexpr std::size_t kMaxProfileFileBytes = 4u << 20;

// Private-profile text ("[section]" lines, "key=value" lines) as the language files use
// it. Names match without regard to case; values lose surrounding blanks and one pair of
// enclosing double or single quotes. Lines starting with ';' or '#' are comments; other
// lines without '=' and lines before the first section are ignored when reading. A
// repeated section or key: the first one counts. A NUL ends a line's text.
//
// Lines that no write touches keep their exact bytes, so comments, other sections and
// even malformed bytes survive a write. A file that starts with the UTF-16LE byte-order
// mark stays UTF-16LE; anything else is UTF-8 (a UTF-8 mark is kept if present).
class TProfileFile {
public:
    enum class Encoding { Utf8, Utf8WithBom, Utf16Le };

    TProfileFile() = default;
    // Takes at most kMaxProfileFileBytes of `bytes`.
    static TProfileFile FromBytes(std::string_view bytes);
    std::string ToBytes() const;

    Encoding GetEncoding() const { return encoding_; }

    // Section names in file order, each once, as they fit into a zero-separated list of
    // `size` units with a closing zero: names that do not fit are dropped, the last one
    // that fits in part is cut. Empty names are not listed (they would end such a list).
    std::vector<std::u16string> SectionNames(std::size_t size) const;
    // The value cut to size-1 units (never inside a surrogate pair), or the default,
    // cut alike, when the section or key is missing. An empty value is not missing.
    std::u16string GetString(std::u16string_view section, std::u16string_view key,
                             std::u16string_view def, std::size_t size) const;
    // Decimal, optional sign, digits up to the first other character, clamped to 32 bits;
    // the default when the section or key is missing or the value is empty.
    std::int32_t GetInt(std::u16string_view section, std::u16string_view key,
                        std::int32_t def) const;
    // Replaces the first such key's line, or adds the key after the last key of the
    // section, or adds the section at the end. False (and nothing changed) for names or
    // values that cannot stand on one line: empty or line-breaking names, a ']' in a
    // section name, a '=' in a key, a line break or NUL in the value. A value that would
    // lose blanks or quotes on reading is written in double quotes.
    [[nodiscard]] bool SetString(std::u16string_view section, std::u16string_view key,
                                 std::u16string_view value);

private:
    enum class Kind : std::uint8_t { Other, Section, Key };
    // Lines point into one byte store (the file as read, then what writes add), so a
    // file of millions of empty lines costs a few bytes per line.
    struct Line {
        std::uint32_t begin = 0;  // bytes as on disk, without the line end
        std::uint32_t rawLen = 0;
        std::uint8_t eolLen = 0;  // the line end follows the bytes; 0 for a last line
        Kind kind = Kind::Other;
        std::uint32_t entry = 0;  // index into entries_ for sections and keys
    };
    struct Entry {
        std::u16string name;   // trimmed
        std::u16string value;  // trimmed and unquoted (keys only)
    };

    std::string_view Raw(const Line& line) const;
    std::string_view Eol(const Line& line) const;
    void Classify(Line& line);
    const Entry& EntryOf(const Line& line) const { return entries_[line.entry]; }
    Line AddLine(std::string_view raw, std::string_view eol);
    std::string Encode(std::u16string_view text) const;
    std::string NewLineEnd() const;
    void EndLastLine();
    std::size_t FindSection(std::u16string_view section) const;  // npos if missing
    std::size_t FindKey(std::size_t sectionLine, std::u16string_view key) const;

    Encoding encoding_ = Encoding::Utf8;
    std::string store_;
    std::vector<Line> lines_;
    std::vector<Entry> entries_;
};

}  // namespace trevok
