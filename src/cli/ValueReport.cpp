/*
 * Formats field values, box identities, differences and errors, as padded tables for people and as
 * JSON for programs. The value table and the value JSON walk the same field list, so they cover
 * the same fields. A second part makes text fit for a terminal: Escaped decodes it as UTF-8 one
 * character at a time, copies what is printable and writes control characters and broken bytes as
 * hex. Nothing is kept between calls.
 */
#include "cli/ValueReport.h"

#include <cstdio>

namespace trevok::cli {

namespace {

std::string Pad(const std::string& s, std::size_t width, bool right) {
    // Text that is already wide enough comes back uncut, so a long value pushes its row out of
    // line instead of losing digits.
    if (s.size() >= width) return s;
    const std::string fill(width - s.size(), ' ');
    return right ? fill + s : s + fill;
}

}  // namespace

std::string FieldMeaning(Field f) {
    if (IsCorner(f)) {
        // CornerSlot must give 0 to 3, in the order of these names; slot 2 of output 2 reads "TV2
        // top-right X".
        static const char* const kSlot[] = {"top-left X", "top-left Y", "top-right X",
                                            "top-right Y"};
        return "TV" + std::to_string(OutputOf(f)) + " " + kSlot[CornerSlot(f)];
    }
    switch (f) {
        case Field::WRH: return "warp ratio H";
        case Field::WRV: return "warp ratio V";
        case Field::WPH: return "warp position H";
        case Field::WPV: return "warp position V";
        case Field::LR: return "loop range";
        case Field::LT: return "loop time";
        default: return "";
    }
}

std::string ValuesTable(const TFieldValues& v) {
    // The heading follows the widths used below: 5 for the name, 8 for the right-aligned value,
    // then two spaces. Change them together.
    std::string out = "Field   Value  Meaning\n";
    for (Field f : kAllFields)
        out += Pad(std::string(FieldName(f)), 5, false) +
               Pad(std::to_string(v[static_cast<std::size_t>(ToIndex(f))]), 8, true) + "  " +
               FieldMeaning(f) + "\n";
    return out;
}

namespace {

// Length of the well-formed UTF-8 sequence at s[at], 0 if there is none.
std::size_t Utf8SequenceAt(const std::string& s, std::size_t at, char32_t& cp) {
    // Where plain char is signed, bytes from 0x80 up would be negative and pass the test for
    // ASCII; the cast prevents that.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(at);
    std::size_t n = 0;
    if (lead < 0x80) {
        cp = lead;
        return 1;
    }
    // Starts at 0xC2 because 0xC0 and 0xC1 could only encode characters that fit in one byte, and
    // 0x80 to 0xBF are continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        cp = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the string is malformed, and the loop below would read past
    // the end.
    if (at + n > s.size()) return 0;
    for (std::size_t i = 1; i < n; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (byte(at + i) & 0x3F);
    }
    // Indexed by n, the smallest code point that needs that many bytes. E0 80 AF decodes to 0x2F,
    // below 0x800, so this overlong form is refused, as are surrogates and values above 0x10FFFF.
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

void AppendEscaped(std::string& out, const std::string& s, std::size_t at, std::size_t n) {
    for (std::size_t i = at; i < at + n; ++i) {
        char buf[8];
        // Needs four characters and the terminator. Without the cast a negative char would be
        // widened and print as eight hex digits.
        std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned char>(s[i]));
        out += buf;
    }
}

// oneLine: line breaks are escaped too.
std::string Escaped(const std::string& s, bool oneLine) {
    std::string out;
    out.reserve(s.size());
    // The loop header does not advance; each path below moves at by what it consumed.
    for (std::size_t at = 0; at < s.size();) {
        char32_t cp = 0;
        const std::size_t n = Utf8SequenceAt(s, at, cp);
        if (n == 0) {
            // Only the one bad byte is skipped, so decoding resumes right after it: E2 followed by
            // the letter A gives \xE2A, with the A intact.
            AppendEscaped(out, s, at, 1);
            at += 1;
            continue;
        }
        // A tab passes in both modes, a line feed only when oneLine is false. A C1 control takes
        // two bytes in UTF-8, and both are escaped: C2 9B becomes \xC2\x9B.
        const bool control =
            (cp < 0x20 && (oneLine || cp != '\n') && cp != '\t') || (cp >= 0x7F && cp <= 0x9F);
        if (control)
            AppendEscaped(out, s, at, n);
        else
            out.append(s, at, n);
        at += n;
    }
    return out;
}
}  // namespace

std::string TerminalText(const std::string& s) { return Escaped(s, false); }
std::string TerminalLine(const std::string& s) { return Escaped(s, true); }

std::string ErrorJson(const std::string& message, int exitStatus, const TJsonValue* done) {
    TJsonValue j = TJsonValue::Object();
    j.Set("error", TJsonValue::String(message));
    j.Set("exitStatus", TJsonValue::Integer(exitStatus));
    if (done) j.Set("done", *done);
    return WriteJsonLine(j);
}

TJsonValue JsonIntegers(const std::vector<int>& values) {
    // An empty input still gives an array, so readers of the JSON find the same type either way.
    TJsonValue j = TJsonValue::Array();
    for (const int v : values) j.Push(TJsonValue::Integer(v));
    return j;
}

std::string ValuesJson(const TFieldValues& v, int index, const std::string& file) {
    TJsonValue j = TJsonValue::Object();
    // Index 0 and an empty file name mean there is none, and the member is left out instead of
    // being written as 0 or "".
    if (index > 0) j.Set("index", TJsonValue::Integer(index));
    if (!file.empty()) j.Set("file", TJsonValue::String(file));
    TJsonValue& values = j.Set("values", TJsonValue::Object());
    for (Field f : kAllFields)
        values.Set(std::string(FieldName(f)),
                   TJsonValue::Integer(v[static_cast<std::size_t>(ToIndex(f))]));
    return WriteJsonLine(j);
}

std::string IdentityText(const TBoxIdentity& id) {
    // A box that gave no output mode or model shows 0 here, as it does in IdentityJson.
    return "Output resolution " + std::to_string(id.OutputMode.value_or(0)) + ": " +
           std::to_string(id.Resolution.width) + " x " + std::to_string(id.Resolution.height) +
           "\nModel " + std::to_string(id.Model.value_or(0)) +
           (id.SingleOutput ? " (single output: TV1 only)" : " (outputs TV1 to TV4)") + "\n";
}

std::string IdentityJson(const TBoxIdentity& id) {
    TJsonValue j = TJsonValue::Object();
    // The key is "outputMode" here, while BoxJson writes the same member as "outputResolution";
    // scripts may rely on either name.
    j.Set("outputMode", TJsonValue::Integer(id.OutputMode.value_or(0)));
    j.Set("width", TJsonValue::Integer(id.Resolution.width));
    j.Set("height", TJsonValue::Integer(id.Resolution.height));
    j.Set("model", TJsonValue::Integer(id.Model.value_or(0)));
    j.Set("singleOutput", TJsonValue::Bool(id.SingleOutput));
    return WriteJsonLine(j);
}

std::string DifferencesText(const std::vector<TFieldDifference>& d, int index) {
    const std::string where = "index " + std::to_string(index);
    if (d.empty()) return "Box " + where + " holds the file's 22 values.\n";
    // As in ValuesTable, the heading matches the padding: a 5-wide name, two right-aligned columns
    // of 8 and two spaces.
    std::string out = std::to_string(d.size()) +
                      (d.size() == 1 ? " field differs" : " fields differ") + " in " + where +
                      ":\nField    File     Box  Meaning\n";
    for (const TFieldDifference& x : d)
        out += Pad(std::string(FieldName(x.field)), 5, false) +
               Pad(std::to_string(x.expected), 8, true) + Pad(std::to_string(x.box), 8, true) +
               "  " + FieldMeaning(x.field) + "\n";
    return out;
}

TJsonValue DifferencesObject(const std::vector<TFieldDifference>& d, int index,
                             const std::string& file) {
    TJsonValue j = TJsonValue::Object();
    j.Set("index", TJsonValue::Integer(index));
    j.Set("file", TJsonValue::String(file));
    // Taken from the list itself, so the flag cannot contradict the differences written after it.
    j.Set("equal", TJsonValue::Bool(d.empty()));
    TJsonValue& list = j.Set("differences", TJsonValue::Array());
    for (const TFieldDifference& x : d) {
        TJsonValue& one = list.Push(TJsonValue::Object());
        one.Set("field", TJsonValue::String(std::string(FieldName(x.field))));
        one.Set("file", TJsonValue::Integer(x.expected));
        one.Set("box", TJsonValue::Integer(x.box));
    }
    return j;
}

std::string DifferencesJson(const std::vector<TFieldDifference>& d, int index,
                            const std::string& file) {
    return WriteJsonLine(DifferencesObject(d, index, file));
}

}  // namespace trevok::cli
