/*
 * Turns the text of a site file into checked structs and back, without losing members it does not
 * know. Reading runs from ReadSiteFile through ParseSite to CheckSite, which parses the JSON and
 * then checks it box by box; the first failed check throws SiteFileError, and ParseSite turns that
 * into a Refused result. The parsed tree stays in TSite::document, and SiteText sets the struct
 * values into a copy of it. The camera is apart: SiteText does not write site.camera, so a changed
 * camera must go in through SetSiteCamera.
 */
#include "files/SiteFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <tuple>
#include <unordered_map>

#include "device/OutputResolutions.h"
#include "device/PortName.h"
#include "files/AtomicFile.h"
#include "files/RegularFile.h"
#include "setting/AlignSetting.h"

namespace trevok {

namespace {

// 16,777,216 bytes; a file of exactly this size is still accepted.
constexpr std::size_t kMaxSiteFileBytes = 16u << 20;
constexpr int kMaxModel = 999;  // the model query answers three digits
// The highest name accepted in "indices". TChecker::Number takes names of at most two characters,
// so a limit above 99 would need a change there too.
constexpr int kMemoryIndices = 10;

using Kind = TJsonValue::Kind;

// A refusal found deep in the checks: it ends them at once and leaves ParseSite as its
// result, never as an exception.
class SiteFileError : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The checks shared by all parts of the file. Each either returns a usable value or throws through
// Fail, so the callers need no error branches and may rely on what came before.
class TChecker {
public:
    // Keeps a reference, not a copy: the source string must outlive the checker.
    explicit TChecker(const std::string& source) : source_(source) {}

    [[noreturn]] void Fail(const TJsonValue& at, const std::string& what) const {
        Fail(at.line, at.column, what);
    }
    [[noreturn]] void Fail(int line, int column, const std::string& what) const {
        throw SiteFileError(JsonPlace(source_, line, column) + ": " + what);
    }

    // A missing member has no place of its own, so it is reported at the object around it; a
    // member of the wrong kind is reported where it stands. The object's own kind must be checked
    // before the call. The result points into the document tree and lives only as long as that
    // does.
    const TJsonValue& Member(const TJsonValue& object, const char* name, Kind kind,
                             const std::string& where) const {
        const TJsonValue* v = object.Find(name);
        if (!v) Fail(object, where + " has no \"" + name + "\"");
        if (v->kind != kind) Fail(*v, "\"" + std::string(name) + "\" must be " + KindName(kind));
        return *v;
    }

    // Both limits are inclusive. The comparison comes before the cast, so 5000000000 is refused
    // and not wrapped; the cast loses nothing as long as min and max themselves fit 32 bits.
    std::int32_t Integer(const TJsonValue& v, const std::string& what, std::int64_t min,
                         std::int64_t max) const {
        const auto n = v.AsInteger();
        if (!n) Fail(v, what + " must be a whole number");
        if (*n < min || *n > max)
            Fail(v, what + " is " + std::to_string(*n) + ", outside " + std::to_string(min) +
                        " to " + std::to_string(max));
        return static_cast<std::int32_t>(*n);
    }

    // "1".."limit" as a member name.
    int Number(const std::string& name, const TJsonValue& at, int limit,
               const std::string& what) const {
        int n = 0;
        // Two characters at most keep stoi from overflowing, and refusing a leading zero leaves
        // one spelling for each number, so "1" and "01" cannot both name index 1. With limit 10,
        // "10" passes, "11" is converted and then fails the range, and "010" is never converted.
        const bool digits =
            !name.empty() && name.size() <= 2 && name[0] != '0' &&
            std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (digits) n = std::stoi(name);
        if (!digits || n < 1 || n > limit)
            Fail(at, what + " " + JsonQuoted(name) + " is not a number from 1 to " +
                         std::to_string(limit));
        return n;
    }

    static std::string KindName(Kind k) {
        switch (k) {
            case Kind::Object: return "an object";
            case Kind::Array: return "a list";
            case Kind::String: return "a string";
            case Kind::Number: return "a number";
            case Kind::Bool: return "true or false";
            case Kind::Null: break;
        }
        return "null";
    }

private:
    const std::string& source_;
};

// The range a value of field f may take on a box of that resolution.
std::pair<std::int32_t, std::int32_t> FieldRange(Field f, int outputResolution) {
    // One default setting serves all calls, only for its limits. Corners do not use them: their
    // range follows the picture size and includes the far edge, so a picture 1920 wide allows X
    // from 0 to 1920.
    static const TAlignSetting ranges;
    if (IsCorner(f)) {
        const TResolution r = ResolutionForNumber(outputResolution);
        return {0, IsXField(f) ? r.width : r.height};
    }
    return {ranges.Minimum(f), ranges.Maximum(f)};
}

// The order matters. The name comes first because later messages quote it, and the resolution
// comes before loop and indices because FieldRange needs a valid one. number counts from 1 and
// names the box until its name is known.
TSiteBox CheckBox(const TChecker& c, const TJsonValue& b, int number) {
    const std::string where = "box " + std::to_string(number);
    if (b.kind != Kind::Object) c.Fail(b, where + " must be an object");
    TSiteBox box;
    box.name = c.Member(b, "name", Kind::String, where).text;
    if (box.name.empty()) c.Fail(*b.Find("name"), where + " has an empty name");
    const std::string named = "box " + JsonQuoted(box.name);
    const TJsonValue& port = c.Member(b, "port", Kind::String, named);
    box.port = port.text;
    // The place is kept because SiteDeviceProblem may refuse the port later, when the JSON node is
    // no longer at hand.
    box.portLine = port.line;
    box.portColumn = port.column;
    if (box.port.empty()) c.Fail(port, named + " has an empty port");
    if (const std::string fault = PortNameFault(box.port); !fault.empty())
        c.Fail(port, named + ": " + fault);
    // The host may be left out, and box.host then stays empty. Since empty means that no machine
    // is named, an explicit "" is refused.
    if (const TJsonValue* host = b.Find("host")) {
        if (host->kind != Kind::String) c.Fail(*host, "\"host\" must be a string");
        if (host->text.empty()) c.Fail(*host, named + " has an empty host");
        box.host = host->text;
    }
    box.model = c.Integer(c.Member(b, "model", Kind::Number, named), "model", 0, kMaxModel);
    // The number is a position in the table of resolutions, so the highest one allowed is the
    // table's size less one.
    box.outputResolution =
        c.Integer(c.Member(b, "outputResolution", Kind::Number, named), "outputResolution", 0,
                  static_cast<std::int64_t>(OutputResolutions.size()) - 1);

    // Both loop values are required. They stand once for the box, not in each index.
    const TJsonValue& loop = c.Member(b, "loop", Kind::Object, named);
    for (const Field f : {Field::LR, Field::LT}) {
        const std::string name(FieldName(f));
        const auto [min, max] = FieldRange(f, box.outputResolution);
        const std::int32_t v =
            c.Integer(c.Member(loop, name.c_str(), Kind::Number, "\"loop\""), name, min, max);
        (f == Field::LR ? box.loopRange : box.loopTime) = v;
    }

    // The member must be there but may be empty; such a box has no index, and callers that need
    // one must look first.
    const TJsonValue& indices = c.Member(b, "indices", Kind::Object, named);
    for (const auto& [key, fields] : indices.members) {
        const int index = c.Number(key, fields, kMemoryIndices, "index");
        if (fields.kind != Kind::Object)
            c.Fail(fields, "index " + std::to_string(index) + " must be an object");
        auto& values = box.indices[index];
        // Slot i holds the field FieldAt(i), the same order PutBox writes. All 20 fields must be
        // given; a missing one refuses the file instead of reading as 0.
        for (int i = 0; i < kSiteIndexFieldCount; ++i) {
            const Field f = FieldAt(i);
            const std::string name(FieldName(f));
            const auto [min, max] = FieldRange(f, box.outputResolution);
            values[static_cast<std::size_t>(i)] = c.Integer(
                c.Member(fields, name.c_str(), Kind::Number, "index " + std::to_string(index)),
                name, min, max);
        }
    }

    // Optional, and it may place only some of the outputs; box.wall then holds just those.
    if (const TJsonValue* wall = b.Find("wall")) {
        if (wall->kind != Kind::Object) c.Fail(*wall, "\"wall\" must be an object");
        for (const auto& [key, place] : wall->members) {
            const int output = c.Number(key, place, kOutputCount, "output");
            if (place.kind != Kind::Array || place.items.size() != 4)
                c.Fail(place, "the place of output " + std::to_string(output) +
                                  " must be [x, y, width, height]");
            // With these bounds x + width is at most 2,000,000, far inside 32 bits. Width and
            // height start at 1, so a place is never empty.
            constexpr std::int64_t kFar = 1'000'000;
            TWallPlace p;
            p.x = c.Integer(place.items[0], "x", -kFar, kFar);
            p.y = c.Integer(place.items[1], "y", -kFar, kFar);
            p.width = c.Integer(place.items[2], "width", 1, kFar);
            p.height = c.Integer(place.items[3], "height", 1, kFar);
            box.wall[output] = p;
        }
    }
    return box;
}

// Puts a box's values into its object, keeping every member it does not own.
void PutBox(const TSiteBox& box, TJsonValue& b) {
    b.Set("name", TJsonValue::String(box.name));
    b.Set("port", TJsonValue::String(box.port));
    if (!box.host.empty()) b.Set("host", TJsonValue::String(box.host));
    b.Set("model", TJsonValue::Integer(box.model));
    b.Set("outputResolution", TJsonValue::Integer(box.outputResolution));
    // The pointer reaches into b, so it is fetched after the Sets above and used up before the
    // next one, which might move the members.
    TJsonValue* loop = b.Find("loop");
    if (!loop || loop->kind != Kind::Object) loop = &b.Set("loop", TJsonValue::Object());
    loop->Set("LR", TJsonValue::Integer(box.loopRange));
    loop->Set("LT", TJsonValue::Integer(box.loopTime));

    // Indices in their numeric order, each keeping what it held beyond the 20 values.
    TJsonValue* old = b.Find("indices");
    // Built aside and then put in place of the old object, so an index the box no longer has
    // disappears. The map's order puts 2 before 10, which sorting the keys as text would not.
    // Until the Set below, old still points into b, so b must not change in this loop.
    TJsonValue indices = TJsonValue::Object();
    for (const auto& [index, values] : box.indices) {
        const std::string key = std::to_string(index);
        const TJsonValue* was = old && old->kind == Kind::Object ? old->Find(key) : nullptr;
        TJsonValue fields = was && was->kind == Kind::Object ? *was : TJsonValue::Object();
        for (int i = 0; i < kSiteIndexFieldCount; ++i)
            fields.Set(std::string(FieldName(FieldAt(i))),
                       TJsonValue::Integer(values[static_cast<std::size_t>(i)]));
        indices.Set(key, std::move(fields));
    }
    b.Set("indices", std::move(indices));

    // A box without places gets no "wall" member unless it already had one.
    if (!box.wall.empty() || b.Find("wall")) {
        TJsonValue* wall = b.Find("wall");
        if (!wall || wall->kind != Kind::Object) wall = &b.Set("wall", TJsonValue::Object());
        for (const auto& [output, p] : box.wall) {
            TJsonValue place = TJsonValue::Array();
            // The same order in which CheckBox reads the four items.
            for (const std::int32_t v : {p.x, p.y, p.width, p.height})
                place.items.push_back(TJsonValue::Integer(v));
            wall->Set(std::to_string(output), std::move(place));
        }
    }
}

// The camera member: where the wall lies in the camera's pictures.
double Coordinate(const TChecker& c, const TJsonValue& v, const std::string& what) {
    // Reads the number from its text in the file, so a fraction such as 812.5 is kept where
    // AsInteger would not do. from_chars does not depend on the locale, and it must use up the
    // whole text.
    double d = 0;
    const char* end = v.text.data() + v.text.size();
    if (v.kind != Kind::Number || std::from_chars(v.text.data(), end, d).ptr != end ||
        !std::isfinite(d))
        c.Fail(v, what + " must be a number");
    return d;
}

// The shape is checked before the items are touched. x is checked before y, and a bad coordinate
// is reported at its own place.
std::pair<double, double> Pair(const TChecker& c, const TJsonValue& v, const std::string& what) {
    if (v.kind != Kind::Array || v.items.size() != 2) c.Fail(v, what + " must be a list [x, y]");
    return {Coordinate(c, v.items[0], what), Coordinate(c, v.items[1], what)};
}

// All members are optional, and those left out keep the defaults of TSiteCamera. Corners and
// points exclude each other, but a camera with neither is accepted.
TSiteCamera CheckCamera(const TChecker& c, const TJsonValue& cam) {
    if (cam.kind != Kind::Object) c.Fail(cam, "\"camera\" must be an object");
    TSiteCamera camera;
    if (const TJsonValue* source = cam.Find("source")) {
        if (source->kind != Kind::String) c.Fail(*source, "\"source\" must be a string");
        camera.source = source->text;
    }
    // The lowest size allowed is 1, which leaves 0 free to mean that none was given.
    if (cam.Find("width")) camera.width = c.Integer(*cam.Find("width"), "width", 1, 100000);
    if (cam.Find("height")) camera.height = c.Integer(*cam.Find("height"), "height", 1, 100000);
    const TJsonValue* corners = cam.Find("wallCorners");
    const TJsonValue* points = cam.Find("points");
    if (corners && points) c.Fail(*points, "give \"wallCorners\" or \"points\", not both");
    if (corners) {
        if (corners->kind != Kind::Array || corners->items.size() != 4)
            c.Fail(*corners,
                   "\"wallCorners\" must list four [x, y]: top-left, top-right, bottom-right, "
                   "bottom-left");
        // Only the camera half of each point is filled; the wall half stays 0, since the position
        // in the list tells which corner it is.
        std::array<TSiteCameraPoint, 4> at{};
        for (std::size_t i = 0; i < 4; ++i)
            std::tie(at[i].cameraX, at[i].cameraY) = Pair(c, corners->items[i], "a wall corner");
        camera.wallCorners = at;
    }
    if (points) {
        if (points->kind != Kind::Array || points->items.size() < 4)
            c.Fail(*points,
                   "\"points\" must list four or more {\"wall\": [x, y], \"camera\": [u, v]}");
        // Every point needs both halves. The points keep the order of the file.
        for (const TJsonValue& p : points->items) {
            if (p.kind != Kind::Object) c.Fail(p, "a point must be an object");
            TSiteCameraPoint one;
            std::tie(one.wallX, one.wallY) =
                Pair(c, c.Member(p, "wall", Kind::Array, "a point"), "\"wall\"");
            std::tie(one.cameraX, one.cameraY) =
                Pair(c, c.Member(p, "camera", Kind::Array, "a point"), "\"camera\"");
            camera.points.push_back(one);
        }
    }
    return camera;
}

// The counterpart of Pair: what it builds has the shape that Pair accepts.
TJsonValue PairValue(double x, double y) {
    TJsonValue pair = TJsonValue::Array();
    pair.Push(TJsonValue::Real(x));
    pair.Push(TJsonValue::Real(y));
    return pair;
}

}  // namespace

// Merges the camera into the document and keeps it in site.camera as well. An empty source or a
// size of 0 leaves the document's member as it was, while corners and points are replaced as a
// whole.
void SetSiteCamera(TSite& site, const TSiteCamera& camera) {
    if (site.document.kind != Kind::Object) site.document = TJsonValue::Object();
    TJsonValue* cam = site.document.Find("camera");
    if (!cam || cam->kind != Kind::Object) cam = &site.document.Set("camera", TJsonValue::Object());
    auto drop = [&](std::string_view name) {
        std::erase_if(cam->members, [&](const auto& m) { return m.first == name; });
    };
    if (!camera.source.empty()) cam->Set("source", TJsonValue::String(camera.source));
    if (camera.width > 0) cam->Set("width", TJsonValue::Integer(camera.width));
    if (camera.height > 0) cam->Set("height", TJsonValue::Integer(camera.height));
    // Both go before either is written, because CheckCamera refuses a file that has both. Without
    // this, changing from corners to points would produce a file that cannot be read again.
    drop("wallCorners");
    drop("points");
    if (camera.wallCorners) {
        TJsonValue& corners = cam->Set("wallCorners", TJsonValue::Array());
        for (const TSiteCameraPoint& p : *camera.wallCorners)
            corners.Push(PairValue(p.cameraX, p.cameraY));
    } else if (!camera.points.empty()) {
        TJsonValue& points = cam->Set("points", TJsonValue::Array());
        for (const TSiteCameraPoint& p : camera.points) {
            // The reference points into the list and is used up before the next Push, which may
            // move the items.
            TJsonValue& one = points.Push(TJsonValue::Object());
            one.Set("wall", PairValue(p.wallX, p.wallY));
            one.Set("camera", PairValue(p.cameraX, p.cameraY));
        }
    }
    site.camera = camera;
}

// The 20 values of the index go first and the two loop values to their own slots. The box must
// hold the index: at() throws std::out_of_range otherwise.
std::array<std::int32_t, kFieldCount> SiteIndexValues(const TSiteBox& box, int index) {
    std::array<std::int32_t, kFieldCount> v{};
    const auto& fields = box.indices.at(index);
    std::copy(fields.begin(), fields.end(), v.begin());
    v[static_cast<std::size_t>(ToIndex(Field::LR))] = box.loopRange;
    v[static_cast<std::size_t>(ToIndex(Field::LT))] = box.loopTime;
    return v;
}

// Unlike SiteIndexValues, this creates the index if the box lacks it. The loop values belong to
// the whole box, so taking index 3 also changes the loop that SiteIndexValues returns for index 1.
void SetSiteIndexValues(TSiteBox& box, int index, const std::array<std::int32_t, kFieldCount>& v) {
    auto& fields = box.indices[index];
    std::copy(v.begin(), v.begin() + kSiteIndexFieldCount, fields.begin());
    box.loopRange = v[static_cast<std::size_t>(ToIndex(Field::LR))];
    box.loopTime = v[static_cast<std::size_t>(ToIndex(Field::LT))];
}

// Goes further than the port check in CheckSite by comparing DeviceKey, so different paths can
// turn out to be one device. The answer depends on the machine it runs on, so pass only boxes
// whose ports are on this one, with no null pointers.
std::string SiteDeviceProblem(const std::vector<const TSiteBox*>& boxes) {
    std::unordered_map<std::string, const TSiteBox*> seen;
    for (const TSiteBox* b : boxes) {
        const auto [at, added] = seen.emplace(DeviceKey(b->port), b);
        if (added) continue;
        const TSiteBox& first = *at->second;
        // The place given is that of the later box; the earlier one is only named.
        return std::to_string(b->portLine) + ":" + std::to_string(b->portColumn) + ": the ports " +
               first.port + " of " + JsonQuoted(first.name) + " and " + b->port + " of " +
               JsonQuoted(b->name) + " are the same device";
    }
    return {};
}

// Compares names exactly. CheckSite refuses a repeated name, so in a parsed site the first match
// is the only one. The pointer goes stale when site.boxes changes its size.
const TSiteBox* FindSiteBox(const TSite& site, std::string_view name) {
    for (const TSiteBox& b : site.boxes)
        if (b.name == name) return &b;
    return nullptr;
}

// An empty host selects the boxes that name no machine, not all boxes. The pointers reach into
// site.boxes and go stale when it changes its size.
std::vector<const TSiteBox*> SiteBoxesOnHost(const TSite& site, std::string_view host) {
    std::vector<const TSiteBox*> boxes;
    for (const TSiteBox& b : site.boxes)
        if (b.host == host) boxes.push_back(&b);
    return boxes;
}

namespace {

TSite CheckSite(std::string_view text, const std::string& source) {
    const TChecker c(source);
    TSite site;
    TResult<TJsonValue> parsed = ParseJson(text, source);
    // The parser was given the source name itself, so its text is passed on unchanged.
    if (!parsed) throw SiteFileError(parsed.Error().text);
    // Moved to its final home before the checks, because the references below point into it; it
    // must not change until they are done.
    site.document = *std::move(parsed);
    const TJsonValue& doc = site.document;
    if (doc.kind != Kind::Object) c.Fail(doc, "a site file is one object");
    const TJsonValue& format = c.Member(doc, "format", Kind::Number, "the site");
    // AsInteger without a value is unequal to kSiteFormat too, so a format such as 1.5 is refused
    // here with its own text in the message.
    if (format.AsInteger() != kSiteFormat)
        c.Fail(format, "format " + format.text + " is not one this program reads (it reads " +
                           std::to_string(kSiteFormat) + ")");
    site.name = c.Member(doc, "site", Kind::String, "the site").text;
    const TJsonValue& boxes = c.Member(doc, "boxes", Kind::Array, "the site");
    // Names and ports seen so far, hashed: a site of thousands of boxes stays quick to read.
    std::unordered_map<std::string, std::size_t> names, devices;
    for (std::size_t i = 0; i < boxes.items.size(); ++i) {
        const TJsonValue& b = boxes.items[i];
        TSiteBox box = CheckBox(c, b, static_cast<int>(i) + 1);
        if (!names.emplace(box.name, i).second)
            c.Fail(*b.Find("name"), "the box name " + JsonQuoted(box.name) + " is given twice");
        // "null" and "/dev/null" open one device; which device a link leads to is a question
        // for the machine the site runs on (SiteDeviceProblem). A port is a path on its host.
        if (const auto [at, added] =
                devices.emplace(box.host + '\n' + SerialDevicePath(box.port), i);
            !added) {
            // The map holds positions, and each box is appended only after its checks, so the
            // earlier box already stands at that position. On one host, "null" and "/dev/null"
            // meet here, and the message adds the earlier spelling because the two differ.
            const TSiteBox& earlier = site.boxes[at->second];
            c.Fail(*b.Find("port"),
                   "the port " + box.port +
                       (earlier.port == box.port ? "" : " (" + earlier.port + ")") +
                       " is given to " + JsonQuoted(earlier.name) + " and " + JsonQuoted(box.name));
        }
        site.boxes.push_back(std::move(box));
    }
    if (const TJsonValue* camera = doc.Find("camera")) site.camera = CheckCamera(c, *camera);
    return site;
}

}  // namespace

// Only SiteFileError becomes a result; other exceptions, such as std::bad_alloc, pass through to
// the caller.
TResult<TSite> ParseSite(std::string_view text, const std::string& source) {
    try {
        return CheckSite(text, source);
    } catch (const SiteFileError& e) {
        return TError{TErrorKind::Refused, e.what()};
    }
}

TResult<TSite> ReadSiteFile(const std::filesystem::path& path) {
    // The limit is one byte above the largest size allowed, so that a text that is too long can be
    // told from one of exactly 16 MiB.
    const TResult<std::string> read = ReadRegularFile(path, kMaxSiteFileBytes + 1);
    // A missing file is one more that cannot be opened here.
    if (!read) return TError{TErrorKind::Open, read.Error().text};
    const std::string& text = *read;
    if (text.size() > kMaxSiteFileBytes)
        return TError{TErrorKind::Refused,
                      path.string() + " is larger than a site file can be (16 MiB)"};
    return ParseSite(text, path.string());
}

// Works on a copy, so site.document stays as it was read.
std::string SiteText(const TSite& site) {
    TJsonValue doc = site.document.kind == Kind::Object ? site.document : TJsonValue::Object();
    doc.Set("format", TJsonValue::Integer(kSiteFormat));
    doc.Set("site", TJsonValue::String(site.name));
    TJsonValue* boxes = doc.Find("boxes");
    if (!boxes || boxes->kind != Kind::Array) boxes = &doc.Set("boxes", TJsonValue::Array());
    // The list gets the length of site.boxes: surplus entries at its end are dropped and new ones
    // start as empty objects.
    boxes->items.resize(site.boxes.size(), TJsonValue::Object());
    // Boxes and entries are matched by position, not by name, so the unknown members of an entry
    // go to the box at the same position.
    for (std::size_t i = 0; i < site.boxes.size(); ++i) {
        TJsonValue& b = boxes->items[i];
        if (b.kind != Kind::Object) b = TJsonValue::Object();
        PutBox(site.boxes[i], b);
    }
    return WriteJson(doc);
}

TStatus SaveSiteFile(const std::filesystem::path& path, const TSite& site) {
    return WriteFileAtomically(path, SiteText(site));
}

}  // namespace trevok
