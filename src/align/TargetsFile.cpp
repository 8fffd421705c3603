/*
 * Turns the text of a targets file into a checked TAlignTargets and back, and reads and writes it
 * on disk. ReadTargetsFile bounds the size and hands the text to ParseTargets, which parses the
 * JSON and lets CheckTargets walk the document with a TChecker. The first value that breaks a rule
 * throws a TRefusal, which ParseTargets catches, so callers get a TResult and not that exception.
 * On the way out TargetsJson builds the line and WriteTargetsFile stores it, with no checks in
 * between.
 */
#include "align/TargetsFile.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "files/AtomicFile.h"
#include "files/JsonText.h"
#include "files/RegularFile.h"

namespace trevok::align {

namespace {

constexpr std::size_t kMaxFileBytes = 1 << 20;

using Kind = TJsonValue::Kind;

// How the checks unwind from a refusal; ParseTargets turns it into its result.
struct TRefusal {
    std::string text;
};

// Refusals point at the value they are about, as the site file's do.
class TChecker {
public:
    explicit TChecker(const std::string& source) : source_(source) {}

    [[noreturn]] void Fail(const TJsonValue& at, const std::string& what) const {
        throw TRefusal{JsonPlace(source_, at.line, at.column) + ": " + what};
    }

    // A finite number, or nothing when v is no number.
    std::optional<double> Real(const TJsonValue& v) const {
        if (v.kind != Kind::Number) return std::nullopt;
        double d = 0;
        const char* end = v.text.data() + v.text.size();
        const auto [p, ec] = std::from_chars(v.text.data(), end, d);
        // The number must use up its whole text and be finite: 1e999 does not fit a double and is
        // refused here, so it never reaches the range checks.
        if (ec != std::errc() || p != end || !std::isfinite(d))
            Fail(v, v.text + " is out of range");
        return d;
    }

    int WholeNumber(const TJsonValue& object, const char* name) const {
        const TJsonValue* v = object.Find(name);
        const std::optional<double> d = v ? Real(*v) : std::nullopt;
        // One test covers a missing member, another kind of value, 0, 1.5 and 100001. The upper
        // bound also keeps the cast to int below in range. Without the member there is no value to
        // point at, so the refusal points at the object around it.
        if (!d || *d < 1 || *d > 100000 || std::floor(*d) != *d)
            Fail(v ? *v : object, std::string("\"") + name + "\" must be a whole number above 0");
        return static_cast<int>(*d);
    }

private:
    // Only a reference is kept, so the source name must outlive the checker.
    const std::string& source_;
};

}  // namespace

std::vector<TCornerTarget> TAlignTargets::Corners(const std::vector<int>& only) const {
    std::vector<TCornerTarget> out;
    for (const auto& [output, corners] : outputs) {
        // An output asked for in `only` but absent from the map adds nothing and is no error.
        if (!only.empty() && std::find(only.begin(), only.end(), output) == only.end()) continue;
        for (int c = 0; c < 2; ++c) {
            if (corners[static_cast<std::size_t>(c)])
                out.push_back(
                    {output, static_cast<Corner>(c), *corners[static_cast<std::size_t>(c)]});
        }
    }
    return out;
}

namespace {

TAlignTargets CheckTargets(const TJsonValue& doc, const TChecker& c) {
    if (doc.kind != Kind::Object) c.Fail(doc, "a targets file is one object");
    TAlignTargets t;
    if (const TJsonValue* cam = doc.Find("camera")) {
        if (cam->kind != Kind::String) c.Fail(*cam, "\"camera\" must be a text");
        // The cast matters where char is signed: the bytes of an accented letter in UTF-8 are
        // negative there, and would be taken for control characters.
        if (std::any_of(cam->text.begin(), cam->text.end(),
                        [](char ch) { return static_cast<unsigned char>(ch) < 0x20; }))
            c.Fail(*cam, "\"camera\" holds a control character");
        t.camera = cam->text;
    }
    // The size comes before the outputs, since each point below is checked against it.
    t.width = c.WholeNumber(doc, "width");
    t.height = c.WholeNumber(doc, "height");
    const TJsonValue* outputs = doc.Find("outputs");
    if (!outputs || outputs->kind != Kind::Object)
        c.Fail(outputs ? *outputs : doc, "\"outputs\" must be an object");
    for (const auto& [name, value] : outputs->members) {
        if (name.size() != 1 || name[0] < '1' || name[0] > '4')
            c.Fail(value, "output " + JsonQuoted(name) + " is not 1 to 4");
        if (value.kind != Kind::Object) c.Fail(value, "output " + name + " must be an object");
        // This makes the entry even when the output's object is empty. Corners then yields nothing
        // for it and TargetsJson leaves it out.
        auto& slot = t.outputs[name[0] - '0'];
        for (const auto& [cornerName, point] : value.members) {
            const int corner = cornerName == "top-left" ? 0 : cornerName == "top-right" ? 1 : -1;
            if (corner < 0)
                c.Fail(point, "output " + name + ": " + JsonQuoted(cornerName) +
                                  " is not \"top-left\" or \"top-right\"");
            const bool pair = point.kind == Kind::Array && point.items.size() == 2;
            const std::optional<double> x = pair ? c.Real(point.items[0]) : std::nullopt;
            const std::optional<double> y = pair ? c.Real(point.items[1]) : std::nullopt;
            // The edges count as inside: in a 1280 x 720 picture [1280, 720] passes and [1280.5,
            // 10] is refused. x and y are empty when the point is not an array of two numbers.
            if (!x || !y || *x < 0 || *y < 0 || *x > t.width || *y > t.height)
                c.Fail(point, "output " + name + " " + cornerName +
                                  ": needs [x, y] inside the camera's " + std::to_string(t.width) +
                                  " x " + std::to_string(t.height) + " pixels");
            slot[static_cast<std::size_t>(corner)] = TPoint{*x, *y};
        }
    }
    return t;
}

}  // namespace

TResult<TAlignTargets> ParseTargets(const std::string& text, const std::string& source) {
    const TResult<TJsonValue> doc = ParseJson(text, source);
    if (!doc) return doc.Error();
    try {
        return CheckTargets(*doc, TChecker(source));
    } catch (const TRefusal& r) {
        return TError{TErrorKind::Refused, r.text};
    }
}

TResult<TAlignTargets> ReadTargetsFile(const std::filesystem::path& path) {
    // One byte more than the limit is asked for, so that the size check below can tell 1048576
    // bytes, which pass, from 1048577, which do not.
    const TResult<std::string> read = ReadRegularFile(path, kMaxFileBytes + 1);
    // A missing file is one more that cannot be opened here.
    if (!read) return TError{TErrorKind::Open, read.Error().text};
    const std::string& text = *read;
    if (text.size() > kMaxFileBytes)
        return TError{TErrorKind::Refused,
                      path.string() + " is larger than a targets file can be (1 MiB)"};
    return ParseTargets(text, path.string());
}

std::string TargetsJson(const TAlignTargets& t) {
    TJsonValue doc = TJsonValue::Object();
    doc.Set("camera", TJsonValue::String(t.camera));
    doc.Set("width", TJsonValue::Integer(t.width));
    doc.Set("height", TJsonValue::Integer(t.height));
    // doc gets no further member after this one, and each output is filled before the next is set,
    // so a reference from Set is used only while its parent stays unchanged.
    TJsonValue& outputs = doc.Set("outputs", TJsonValue::Object());
    for (const auto& [output, corners] : t.outputs) {
        if (!corners[0] && !corners[1]) continue;
        TJsonValue& one = outputs.Set(std::to_string(output), TJsonValue::Object());
        for (int c = 0; c < 2; ++c) {
            const auto& p = corners[static_cast<std::size_t>(c)];
            if (!p) continue;
            TJsonValue& xy = one.Set(CornerName(static_cast<Corner>(c)), TJsonValue::Array());
            xy.Push(TJsonValue::Real(p->x));
            xy.Push(TJsonValue::Real(p->y));
        }
    }
    return WriteJsonLine(doc);
}

TStatus WriteTargetsFile(const std::filesystem::path& path, const TAlignTargets& targets) {
    return WriteFileAtomically(path, TargetsJson(targets));
}

}  // namespace trevok::align
