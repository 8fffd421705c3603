/*
 * Parses profile text into lines that are mere offsets into one byte store, answers lookups from
 * the decoded entries, and edits by appending. FromBytes strips the byte-order mark, splits the
 * lines and has Classify decode those that matter; FindSection and FindKey then scan the lines in
 * file order. SetString never changes stored bytes: it adds new ones with AddLine and points a
 * line at them, and ToBytes joins whatever the lines point to. Views from Raw and Eol point into
 * the store, so they must not be used after AddLine, which can reallocate it.
 */
#include "i18n/ProfileFile.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

#include "i18n/Utf.h"

namespace trevok {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\v' || c == u'\f';
}

std::u16string_view Trim(std::u16string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

bool IsQuote(char16_t c) { return c == u'"' || c == u'\''; }

bool IsQuoted(std::u16string_view s) {
    return s.size() >= 2 && IsQuote(s.front()) && s.front() == s.back();
}

// Enough folding for language names in Latin, Greek and Cyrillic scripts.
char16_t FoldCase(char16_t c) {
    // Each case maps one unit to one unit, so folding never changes a length and EqualsNoCase may
    // compare sizes first.
    if (c >= u'A' && c <= u'Z') return c + 0x20;
    if (c < 0xC0) return c;
    // 0xD7 is the multiplication sign, which sits among the capitals but has no lower case.
    if (c <= 0xDE && c != 0xD7) return c + 0x20;
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;
    // These Cyrillic capitals lie 0x50 below their small letters, not 0x20: U+0401 folds to
    // U+0451.
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    return c;
}

std::u16string Folded(std::u16string_view s) {
    std::u16string out(s);
    for (auto& c : out) c = FoldCase(c);
    return out;
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char16_t x, char16_t y) { return FoldCase(x) == FoldCase(y); });
}

// Cut to at most `max` units without leaving half a surrogate pair at the end.
std::u16string CutUnits(std::u16string_view s, std::size_t max) {
    std::u16string out(s.substr(0, std::min(max, s.size())));
    // Only a real cut can split a pair; a lone high surrogate that ends an uncut text is kept.
    if (out.size() < s.size() && !out.empty() && out.back() >= 0xD800 && out.back() <= 0xDBFF) {
        out.pop_back();
    }
    return out;
}

bool HasLineBreakOrNul(std::u16string_view s) {
    // The explicit length 3 keeps the NUL in the set; without it the view would end before the
    // NUL.
    return s.find_first_of(std::u16string_view(u"\r\n\0", 3)) != std::u16string_view::npos;
}

}  // namespace

TProfileFile TProfileFile::FromBytes(std::string_view bytes) {
    TProfileFile file;
    bytes = bytes.substr(0, kMaxProfileFileBytes);
    std::size_t unit = 1;
    if (bytes.starts_with(kUtf16LeBom)) {
        file.encoding_ = Encoding::Utf16Le;
        bytes.remove_prefix(kUtf16LeBom.size());
        unit = 2;
    } else if (bytes.starts_with(kUtf8Bom)) {
        file.encoding_ = Encoding::Utf8WithBom;
        bytes.remove_prefix(kUtf8Bom.size());
    }
    // The store starts after the mark, so line offsets count from there and ToBytes has to put the
    // mark back.
    file.store_.assign(bytes);
    auto isChar = [&](std::size_t at, char c) {
        // In UTF-16LE the high byte must be zero too, or a unit such as U+010A would pass for a
        // line feed. A stray last byte matches nothing.
        return at + unit <= bytes.size() && bytes[at] == c && (unit == 1 || bytes[at + 1] == 0);
    };

    std::size_t start = 0;
    for (std::size_t pos = 0; pos < bytes.size();) {
        if (!isChar(pos, '\n')) {
            pos += unit;
            continue;
        }
        std::size_t end = pos;
        // A '\r' before the '\n' goes to the line end, so "a\r\n" gives rawLen 1 and eolLen 2. The
        // size check keeps a '\n' at the very start from looking before the text.
        if (end >= start + unit && isChar(end - unit, '\r')) end -= unit;
        pos += unit;
        Line line;
        line.begin = static_cast<std::uint32_t>(start);
        line.rawLen = static_cast<std::uint32_t>(end - start);
        line.eolLen = static_cast<std::uint8_t>(pos - end);
        file.lines_.push_back(line);
        start = pos;
    }
    // Text after the last line feed becomes a line with eolLen 0; a file that ends in a line feed
    // gets no extra empty line.
    if (start < bytes.size()) {
        Line line;
        line.begin = static_cast<std::uint32_t>(start);
        line.rawLen = static_cast<std::uint32_t>(bytes.size() - start);
        file.lines_.push_back(line);
    }
    for (auto& line : file.lines_) file.Classify(line);
    return file;
}

// Follows the order of lines_, not of the store, so bytes that a replaced line has left behind are
// not written.
std::string TProfileFile::ToBytes() const {
    std::string out;
    if (encoding_ == Encoding::Utf16Le) out += kUtf16LeBom;
    if (encoding_ == Encoding::Utf8WithBom) out += kUtf8Bom;
    for (const auto& line : lines_) {
        out += Raw(line);
        out += Eol(line);
    }
    return out;
}

std::string_view TProfileFile::Raw(const Line& line) const {
    return std::string_view(store_).substr(line.begin, line.rawLen);
}

std::string_view TProfileFile::Eol(const Line& line) const {
    return std::string_view(store_).substr(line.begin + line.rawLen, line.eolLen);
}

// Sets the line's kind and entry from its bytes in the store, so those must be there first.
// SetString calls it again after pointing a key line at new bytes.
void TProfileFile::Classify(Line& line) {
    const auto raw = Raw(line);
    const std::size_t unit = encoding_ == Encoding::Utf16Le ? 2 : 1;
    // Most lines of a strange file are blank or comments: settle those without decoding.
    std::size_t first = 0;
    while (first + unit <= raw.size() && (unit == 1 || raw[first + 1] == 0) &&
           IsBlank(static_cast<unsigned char>(raw[first]))) {
        first += unit;
    }
    // The first test covers an empty line, one of blanks only and a single leftover byte in
    // UTF-16LE.
    const bool trivial = first + unit > raw.size() ||
                         ((unit == 1 || raw[first + 1] == 0) &&
                          (raw[first] == ';' || raw[first] == '#' || raw[first] == '\0'));
    // Taken before kind is reset: a line that already had an entry reuses its slot, so repeated
    // writes of one key do not grow entries_.
    const bool hadEntry = line.kind != Kind::Other;
    line.kind = Kind::Other;
    if (trivial) return;

    std::u16string text = unit == 2 ? Utf16LeBytesToUnits(raw) : Utf8ToUtf16(raw);
    if (auto nul = text.find(u'\0'); nul != std::u16string::npos) text.resize(nul);
    std::u16string_view t = Trim(text);
    if (t.empty()) return;
    Entry entry;
    if (t.front() == u'[') {
        t.remove_prefix(1);
        line.kind = Kind::Section;
        // Without a ']' find gives npos and the rest of the line is the name: "[English" still
        // opens English.
        entry.name = Trim(t.substr(0, t.find(u']')));
    } else {
        const auto eq = t.find(u'=');
        if (eq == std::u16string_view::npos) return;
        const auto key = Trim(t.substr(0, eq));
        if (key.empty()) return;
        auto value = Trim(t.substr(eq + 1));
        if (IsQuoted(value)) value = value.substr(1, value.size() - 2);
        line.kind = Kind::Key;
        entry.name = key;
        entry.value = value;
    }
    if (hadEntry) {
        entries_[line.entry] = std::move(entry);
    } else {
        line.entry = static_cast<std::uint32_t>(entries_.size());
        entries_.push_back(std::move(entry));
    }
}

TProfileFile::Line TProfileFile::AddLine(std::string_view raw, std::string_view eol) {
    Line line;
    line.begin = static_cast<std::uint32_t>(store_.size());
    line.rawLen = static_cast<std::uint32_t>(raw.size());
    line.eolLen = static_cast<std::uint8_t>(eol.size());
    store_ += raw;
    store_ += eol;
    return line;
}

std::string TProfileFile::Encode(std::u16string_view text) const {
    return encoding_ == Encoding::Utf16Le ? UnitsToUtf16LeBytes(text) : Utf16ToUtf8(text);
}

// Takes the first line end found in the file, so added lines match its style; a file with none
// gets CR LF in its own encoding.
std::string TProfileFile::NewLineEnd() const {
    for (const auto& line : lines_) {
        if (line.eolLen != 0) return std::string(Eol(line));
    }
    return Encode(u"\r\n");
}

void TProfileFile::EndLastLine() {
    if (lines_.empty() || lines_.back().eolLen != 0) return;
    Line& last = lines_.back();
    // A copy, because AddLine appends to the store this view points into.
    std::string raw(Raw(last));
    // A UTF-16LE file cut in the middle of a unit: the stray byte would shift every
    // unit after it.
    if (encoding_ == Encoding::Utf16Le && raw.size() % 2 != 0) raw.pop_back();
    const Line moved = AddLine(raw, NewLineEnd());
    // Only the position moves; kind and entry stay valid as the text is the same.
    last.begin = moved.begin;
    last.rawLen = moved.rawLen;
    last.eolLen = moved.eolLen;
}

std::size_t TProfileFile::FindSection(std::u16string_view section) const {
    const auto wanted = Trim(section);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind == Kind::Section && EqualsNoCase(EntryOf(lines_[i]).name, wanted))
            return i;
    }
    return std::string::npos;
}

std::size_t TProfileFile::FindKey(std::size_t sectionLine, std::u16string_view key) const {
    const auto wanted = Trim(key);
    for (std::size_t i = sectionLine + 1; i < lines_.size(); ++i) {
        // Stopping at the next header keeps a key of a later section from being found here.
        if (lines_[i].kind == Kind::Section) break;
        if (lines_[i].kind == Kind::Key && EqualsNoCase(EntryOf(lines_[i]).name, wanted)) return i;
    }
    return std::string::npos;
}

std::vector<std::u16string> TProfileFile::SectionNames(std::size_t size) const {
    std::vector<std::u16string> names;
    if (size == 0) return names;
    std::size_t room = size - 1;  // the closing zero
    std::unordered_set<std::u16string> seen;
    for (const auto& line : lines_) {
        if (line.kind != Kind::Section) continue;
        const auto& name = EntryOf(line).name;
        // Names are compared folded, so a later "ENGLISH" is dropped after "English", just as
        // FindSection would only reach the first.
        if (name.empty() || !seen.insert(Folded(name)).second) continue;
        if (name.size() + 1 <= room) {
            names.push_back(name);
            room -= name.size() + 1;
            continue;
        }
        // With size 12 the room is 11; "English" and its zero leave 3, so a following "Deutsch" is
        // cut to "De" and the list ends.
        if (room >= 2) {
            auto cut = CutUnits(name, room - 1);
            if (!cut.empty()) names.push_back(std::move(cut));
        }
        break;
    }
    return names;
}

std::u16string TProfileFile::GetString(std::u16string_view section, std::u16string_view key,
                                       std::u16string_view def, std::size_t size) const {
    if (size == 0) return {};
    const auto s = FindSection(section);
    const auto k = s == std::string::npos ? s : FindKey(s, key);
    // One unit is kept for a closing zero: size 64 gives at most 63 units.
    return CutUnits(k == std::string::npos ? def : std::u16string_view(EntryOf(lines_[k]).value),
                    size - 1);
}

std::int32_t TProfileFile::GetInt(std::u16string_view section, std::u16string_view key,
                                  std::int32_t def) const {
    const auto s = FindSection(section);
    const auto k = s == std::string::npos ? s : FindKey(s, key);
    // An empty value must leave here, as front() below needs a character. A value without leading
    // digits, such as "abc", gives 0 and not the default.
    if (k == std::string::npos || EntryOf(lines_[k]).value.empty()) return def;
    std::u16string_view v = EntryOf(lines_[k]).value;
    bool negative = false;
    if (v.front() == u'-' || v.front() == u'+') {
        negative = v.front() == u'-';
        v.remove_prefix(1);
    }
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t n = 0;
    for (char16_t c : v) {
        if (c < u'0' || c > u'9') break;
        // Clamping at 2147483648 in each step keeps n * 10 from overflowing however many digits
        // follow. That limit is one above the largest positive result, so -2147483648 can still be
        // reached.
        n = std::min(n * 10 + (c - u'0'), kLimit);
    }
    if (negative) return static_cast<std::int32_t>(-n);
    return static_cast<std::int32_t>(std::min<std::int64_t>(n, kLimit - 1));
}

bool TProfileFile::SetString(std::u16string_view section, std::u16string_view key,
                             std::u16string_view value) {
    section = Trim(section);
    key = Trim(key);
    // All checks come before the first change. A key starting with '[', ';' or '#' is refused
    // because Classify would read its line back as a section or a comment.
    if (section.empty() || key.empty() || HasLineBreakOrNul(section) || HasLineBreakOrNul(key) ||
        HasLineBreakOrNul(value) || section.find(u']') != std::u16string_view::npos ||
        key.find(u'=') != std::u16string_view::npos || key.front() == u'[' || key.front() == u';' ||
        key.front() == u'#') {
        return false;
    }
    std::u16string text(key);
    text += u'=';
    // Reading strips one pair of quotes, so a value that is itself quoted gets a second pair: "a"
    // is stored as ""a"" and comes back as "a".
    const bool quote =
        !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()) || IsQuoted(value));
    if (quote) text += u'"';
    text += value;
    if (quote) text += u'"';

    auto makeLine = [&](std::u16string_view lineText) {
        Line line = AddLine(Encode(lineText), NewLineEnd());
        Classify(line);
        return line;
    };

    const auto s = FindSection(section);
    if (s == std::string::npos) {
        // Without a line end on the last line the new header would run on in that line's text and
        // not be seen as a section.
        EndLastLine();
        std::u16string header = u"[";
        header += section;
        header += u']';
        lines_.push_back(makeLine(header));
        lines_.push_back(makeLine(text));
        return true;
    }
    if (const auto k = FindKey(s, key); k != std::string::npos) {
        std::u16string keep(EntryOf(lines_[k]).name);  // keep the key's own spelling
        // The text from '=' on follows the old name: with "STR5=x" in the file, setting Str5 to y
        // gives "STR5=y".
        keep += std::u16string_view(text).substr(key.size());
        Line& line = lines_[k];
        // The line keeps its own end, even an empty one on the last line, and it is copied since
        // AddLine may move the store.
        const std::string eol(Eol(line));
        const Line moved = AddLine(Encode(keep), eol);
        line.begin = moved.begin;
        line.rawLen = moved.rawLen;
        line.eolLen = moved.eolLen;
        Classify(line);
        return true;
    }
    // Goes after the last key, so blank lines and comments before the next header stay behind the
    // new key; a section without keys gets it right below its header.
    std::size_t after = s;
    for (std::size_t i = s + 1; i < lines_.size() && lines_[i].kind != Kind::Section; ++i) {
        if (lines_[i].kind == Kind::Key) after = i;
    }
    // Only the file's last line can lack a line end, so this matters just when the key is added at
    // the very end.
    if (after + 1 == lines_.size()) EndLastLine();
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(after + 1), makeLine(text));
    return true;
}

}  // namespace trevok
