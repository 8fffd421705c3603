#include "align/TargetsFile.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <variant>

#include "files/AtomicFile.h"
#include "files/RegularFile.h"

namespace trevok::align {

namespace {

constexpr std::size_t kMaxFileBytes = 1 << 20;

// Just enough JSON for this file: objects, arrays, strings, numbers, literals.
struct JsonValue;
using JsonObject = std::vector<std::pair<std::string, JsonValue>>;
using JsonArray = std::vector<JsonValue>;
struct JsonValue {
    std::variant<std::nullptr_t, bool, double, std::string, std::shared_ptr<JsonArray>,
                 std::shared_ptr<JsonObject>>
        v;
};

class JsonReader {
public:
    explicit JsonReader(const std::string& text) : s_(text) {}

    JsonValue Document() {
        JsonValue v = Value(0);
        Blank();
        if (at_ != s_.size()) Fail("text after the end");
        return v;
    }

private:
    [[noreturn]] void Fail(const std::string& what) const {
        throw TargetsFileError("not a targets file: " + what + " at byte " + std::to_string(at_));
    }
    void Blank() {
        while (at_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[at_]))) ++at_;
    }
    bool Take(char c) {
        Blank();
        if (at_ < s_.size() && s_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    JsonValue Value(int depth) {
        if (depth > 16) Fail("nesting too deep");
        Blank();
        if (at_ >= s_.size()) Fail("unexpected end");
        const char c = s_[at_];
        if (c == '{') return Object(depth);
        if (c == '[') return Array(depth);
        if (c == '"') return {String()};
        for (const auto& [word, value] : {std::pair<const char*, JsonValue>{"true", {true}},
                                          {"false", {false}},
                                          {"null", {}}}) {
            if (s_.compare(at_, std::strlen(word), word) == 0) {
                at_ += std::strlen(word);
                return value;
            }
        }
        double d = 0;
        const auto [p, ec] = std::from_chars(s_.data() + at_, s_.data() + s_.size(), d);
        if (ec != std::errc() || !std::isfinite(d)) Fail("not a value");
        at_ = static_cast<std::size_t>(p - s_.data());
        return {d};
    }
    std::string String() {
        ++at_;
        std::string out;
        while (at_ < s_.size() && s_[at_] != '"') {
            char c = s_[at_++];
            if (c == '\\') {
                if (at_ >= s_.size()) break;
                c = s_[at_++];
                if (c == 'n')
                    c = '\n';
                else if (c == 't')
                    c = '\t';
                else if (c == 'u') {
                    // Only what this file needs: code points below 128.
                    if (at_ + 4 > s_.size()) Fail("bad escape");
                    const unsigned long cp = std::stoul(s_.substr(at_, 4), nullptr, 16);
                    at_ += 4;
                    if (cp >= 128) Fail("escape beyond ASCII");
                    c = static_cast<char>(cp);
                }
            }
            out += c;
        }
        if (at_ >= s_.size()) Fail("unterminated string");
        ++at_;
        return out;
    }
    JsonValue Array(int depth) {
        ++at_;
        auto a = std::make_shared<JsonArray>();
        if (!Take(']')) {
            do a->push_back(Value(depth + 1));
            while (Take(','));
            if (!Take(']')) Fail("']' expected");
        }
        return {a};
    }
    JsonValue Object(int depth) {
        ++at_;
        auto o = std::make_shared<JsonObject>();
        if (!Take('}')) {
            do {
                Blank();
                if (at_ >= s_.size() || s_[at_] != '"') Fail("a name expected");
                std::string name = String();
                if (!Take(':')) Fail("':' expected");
                o->emplace_back(std::move(name), Value(depth + 1));
            } while (Take(','));
            if (!Take('}')) Fail("'}' expected");
        }
        return {o};
    }

    const std::string& s_;
    std::size_t at_ = 0;
};

const JsonValue* Member(const JsonObject& o, const std::string& name) {
    for (const auto& [k, v] : o)
        if (k == name) return &v;
    return nullptr;
}

int WholeNumber(const JsonValue* v, const char* name) {
    const double* d = v ? std::get_if<double>(&v->v) : nullptr;
    if (!d || *d < 1 || *d > 100000 || std::floor(*d) != *d)
        throw TargetsFileError(std::string("\"") + name + "\" must be a whole number above 0");
    return static_cast<int>(*d);
}

std::string Number(double d) {
    char buf[64];
    const auto [p, ec] = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, p);
}

std::string Quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
            continue;
        }
        out += c;
    }
    return out + "\"";
}

}  // namespace

std::vector<TCornerTarget> TAlignTargets::Corners(const std::vector<int>& only) const {
    std::vector<TCornerTarget> out;
    for (const auto& [output, corners] : outputs) {
        if (!only.empty() && std::find(only.begin(), only.end(), output) == only.end()) continue;
        for (int c = 0; c < 2; ++c) {
            if (corners[static_cast<std::size_t>(c)])
                out.push_back(
                    {output, static_cast<Corner>(c), *corners[static_cast<std::size_t>(c)]});
        }
    }
    return out;
}

TAlignTargets ParseTargets(const std::string& text) {
    const JsonValue doc = JsonReader(text).Document();
    const auto* root = std::get_if<std::shared_ptr<JsonObject>>(&doc.v);
    if (!root) throw TargetsFileError("not a targets file: no object at the top");
    TAlignTargets t;
    if (const JsonValue* cam = Member(**root, "camera")) {
        const auto* s = std::get_if<std::string>(&cam->v);
        if (!s) throw TargetsFileError("\"camera\" must be a text");
        t.camera = *s;
    }
    t.width = WholeNumber(Member(**root, "width"), "width");
    t.height = WholeNumber(Member(**root, "height"), "height");
    const JsonValue* outs = Member(**root, "outputs");
    const auto* outputs = outs ? std::get_if<std::shared_ptr<JsonObject>>(&outs->v) : nullptr;
    if (!outputs) throw TargetsFileError("\"outputs\" must be an object");
    for (const auto& [name, value] : **outputs) {
        if (name.size() != 1 || name[0] < '1' || name[0] > '4')
            throw TargetsFileError("output \"" + name + "\" is not 1 to 4");
        const auto* corners = std::get_if<std::shared_ptr<JsonObject>>(&value.v);
        if (!corners) throw TargetsFileError("output " + name + " must be an object");
        auto& slot = t.outputs[name[0] - '0'];
        for (const auto& [cornerName, point] : **corners) {
            int c = cornerName == "top-left" ? 0 : cornerName == "top-right" ? 1 : -1;
            if (c < 0)
                throw TargetsFileError("output " + name + ": \"" + cornerName +
                                       "\" is not \"top-left\" or \"top-right\"");
            const auto* xy = std::get_if<std::shared_ptr<JsonArray>>(&point.v);
            const double* x =
                xy && (*xy)->size() == 2 ? std::get_if<double>(&(**xy)[0].v) : nullptr;
            const double* y =
                xy && (*xy)->size() == 2 ? std::get_if<double>(&(**xy)[1].v) : nullptr;
            if (!x || !y || *x < 0 || *y < 0 || *x > t.width || *y > t.height)
                throw TargetsFileError(
                    "output " + name + " " + cornerName + ": needs [x, y] inside the camera's " +
                    std::to_string(t.width) + " x " + std::to_string(t.height) + " pixels");
            slot[static_cast<std::size_t>(c)] = TPoint{*x, *y};
        }
    }
    return t;
}

TAlignTargets ReadTargetsFile(const std::filesystem::path& path) {
    std::string text;
    if (const std::error_code ec = ReadRegularFile(path, kMaxFileBytes, text))
        throw TargetsFileError("cannot read " + path.string() + ": " + ec.message());
    try {
        return ParseTargets(text);
    } catch (const TargetsFileError& e) {
        throw TargetsFileError(path.string() + ": " + e.what());
    }
}

std::string TargetsJson(const TAlignTargets& t) {
    std::string out = "{\"camera\": " + Quoted(t.camera) +
                      ", \"width\": " + std::to_string(t.width) +
                      ", \"height\": " + std::to_string(t.height) + ", \"outputs\": {";
    bool firstOutput = true;
    for (const auto& [output, corners] : t.outputs) {
        if (!corners[0] && !corners[1]) continue;
        out += std::string(firstOutput ? "" : ", ") + "\"" + std::to_string(output) + "\": {";
        firstOutput = false;
        bool first = true;
        for (int c = 0; c < 2; ++c) {
            const auto& p = corners[static_cast<std::size_t>(c)];
            if (!p) continue;
            out += std::string(first ? "" : ", ") + "\"" + CornerName(static_cast<Corner>(c)) +
                   "\": [" + Number(p->x) + ", " + Number(p->y) + "]";
            first = false;
        }
        out += "}";
    }
    return out + "}}\n";
}

void WriteTargetsFile(const std::filesystem::path& path, const TAlignTargets& targets) {
    if (const std::error_code ec = WriteFileAtomically(path, TargetsJson(targets)))
        throw TargetsFileError("Cannot create file " + path.string() + ": " + ec.message());
}

}  // namespace trevok::align
