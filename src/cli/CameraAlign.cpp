/*
 * Turns the pattern and align commands' data into files, report text and exit statuses.
 * WritePattern runs the whole pattern command: it loads the camera module, takes the marker box
 * and share from a site file if one is named, draws, encodes and writes the picture, and stops at
 * the first failure with that step's status. The align side only formats: StepLine serves one
 * step, ResultReport the end, and AlignExitStatus maps the outcome to the number the report is
 * given. The number helpers keep text and JSON output to the same decimals.
 */
#include "cli/CameraAlign.h"

#include <cmath>
#include <vector>

#include "camera/CameraModuleLoader.h"
#include "camera/SitePattern.h"
#include "cli/CliSession.h"
#include "cli/ValueReport.h"
#include "files/AtomicFile.h"

namespace trevok::cli {

std::string Fixed(double v, int decimals) {
    // printf would give nan or inf here, which JSON has no number for.
    if (!std::isfinite(v)) return "null";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// Numbers keep the two decimals the text lines show.
TJsonValue FixedNumber(double v) {
    if (!std::isfinite(v)) return TJsonValue{};
    TJsonValue n = TJsonValue::Make(TJsonValue::Kind::Number);
    // The number is stored as its digits, so 1.5 stays 1.50 and is not shortened.
    n.text = Fixed(v);
    return n;
}

namespace {

TJsonValue Pair(const align::TPoint& p) {
    TJsonValue pair = TJsonValue::Array();
    pair.Push(FixedNumber(p.x));
    pair.Push(FixedNumber(p.y));
    return pair;
}

const char* StatusWord(align::AlignStatus s) {
    switch (s) {
        case align::AlignStatus::Done: return "done";
        case align::AlignStatus::NotSharp: return "not-sharp";
        case align::AlignStatus::CameraFailed: return "camera-failed";
        case align::AlignStatus::Unreachable: return "unreachable";
        case align::AlignStatus::Stopped: return "stopped";
    }
    // Reached only for a value outside the enum. Without a default label a compiler can warn when
    // a new status has no word here.
    return "";
}

}  // namespace

int CameraOpenExitCode(const TError& e) {
    return e.kind == TErrorKind::Invalid ? kExitUsage : kExitCamera;
}

int WritePattern(const CliOptions& o, std::FILE* out, std::FILE* err) {
    const TResult<camera::ICameraModule*> loaded = camera::CameraModule();
    if (!loaded) return ReportFailure(kExitCamera, loaded.Error().text, o.json, out, err);
    camera::ICameraModule* module = *loaded;
    // Without a site the picture is that of box 0, markers 0 and 1, at the one-box share.
    int box = 0;
    double markerShare = camera::kOneBoxMarkerShare;
    if (!o.site.empty()) {
        const TResult<TSite> site = ReadSiteFile(o.site);
        if (!site) return ReportFailure(kExitFile, site.Error().text, o.json, out, err);
        // at(0) relies on ParseCliOptions, which accepts --site for pattern only together with
        // exactly one --box.
        const TResult<int> marker = camera::SiteMarkerBox(*site, o.boxes.at(0));
        if (!marker)
            return ReportFailure(kExitUsage, o.site + ": " + marker.Error().text, o.json, out, err);
        box = *marker;
        markerShare = camera::SiteMarkerShare(*site, box, o.patternWidth, o.patternHeight);
    }
    const TResult<camera::TGreyPicture> made =
        module->TestPattern({o.patternWidth, o.patternHeight}, box, markerShare);
    // Counted as a usage error because the size and the box come from the command line.
    if (!made) return ReportFailure(kExitUsage, made.Error().text, o.json, out, err);
    const camera::TGreyPicture& pattern = *made;
    // The suffix picks the format.
    std::string ext = o.file.substr(std::min(o.file.rfind('.'), o.file.size()));
    // A name without a dot has left ext empty, since min turned npos into the length, and is
    // refused below. Lower case lets WALL.PNG count as .png. The cast to unsigned char is needed
    // because tolower is undefined for negative char values.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext != ".png" && ext != ".pgm" && ext != ".bmp")
        return ReportFailure(kExitUsage, "pattern writes .png, .pgm or .bmp files, not " + o.file,
                             o.json, out, err);
    // The picture is encoded in memory before the target is touched, so a failed encoding leaves a
    // file of that name as it was.
    std::string bytes;
    if (!module->EncodePicture(pattern, ext.substr(1), bytes))
        return ReportFailure(kExitFile, "cannot encode the pattern as " + ext, o.json, out, err);
    if (const TStatus written = WriteFileAtomically(o.file, bytes); !written)
        return ReportFailure(kExitFile, written.Error().text, o.json, out, err);
    const std::string size = std::to_string(o.patternWidth) + "x" + std::to_string(o.patternHeight);
    if (o.json) {
        TJsonValue j = TJsonValue::Object();
        j.Set("pattern", TJsonValue::String(o.file));
        j.Set("size", TJsonValue::String(size));
        if (!o.site.empty()) {
            j.Set("box", TJsonValue::String(o.boxes.at(0)));
            // Set returns a reference to the stored array, which is filled in place. Box index 3
            // lists markers 6 and 7, the ids MakeTestPattern draws for it.
            TJsonValue& markers = j.Set("markers", TJsonValue::Array());
            for (int id : {2 * box, 2 * box + 1}) markers.Push(TJsonValue::Integer(id));
        }
        std::fputs(WriteJsonLine(j).c_str(), out);
    } else {
        // The name is read only when there is a site; otherwise boxes may be empty and at(0) would
        // throw.
        const std::string whose =
            o.site.empty() ? "" : " of box " + TerminalText(JsonQuoted(o.boxes.at(0)));
        std::fputs(
            ("Wrote the " + size + " test pattern" + whose + " to " + o.file + ".\n").c_str(), out);
    }
    return kExitDone;
}

// Both forms end in a newline or are one JSON line, so a run can print its steps as they come. The
// text form leaves out the measured and target points and gives only the error.
std::string StepLine(const align::TStepReport& s, bool json) {
    const std::string corner = align::CornerName(s.corner);
    if (json) {
        TJsonValue j = TJsonValue::Object();
        j.Set("output", TJsonValue::Integer(s.output));
        j.Set("corner", TJsonValue::String(corner));
        j.Set("step", TJsonValue::Integer(s.step));
        j.Set("x", TJsonValue::Integer(s.x));
        j.Set("y", TJsonValue::Integer(s.y));
        j.Set("measured", Pair(s.measured));
        j.Set("target", Pair(s.target));
        j.Set("errorUnits", Pair(s.errorUnits));
        return WriteJsonLine(j);
    }
    return "output " + std::to_string(s.output) + " " + corner + " step " + std::to_string(s.step) +
           ": X " + std::to_string(s.x) + ", Y " + std::to_string(s.y) + "; off by " +
           Fixed(s.errorUnits.x) + ", " + Fixed(s.errorUnits.y) + " units\n";
}

int AlignExitStatus(align::AlignStatus s) {
    switch (s) {
        case align::AlignStatus::Done: return kExitDone;
        case align::AlignStatus::Unreachable: return kExitUnreachable;
        // NotSharp, CameraFailed and Stopped share the camera status; the word in the JSON report
        // is what tells them apart.
        default: return kExitCamera;
    }
}

// The status is passed in rather than worked out here, so the JSON shows the number the caller
// chose. The text form prints neither it nor r.message.
std::string ResultReport(const align::TAlignResult& r, int exitStatus, bool json) {
    std::string out;
    if (json) {
        TJsonValue j = TJsonValue::Object();
        j.Set("status", TJsonValue::String(StatusWord(r.status)));
        // The key is present only when there is a message, so a reader must not expect it after a
        // clean run.
        if (!r.message.empty()) j.Set("error", TJsonValue::String(r.message));
        TJsonValue& corners = j.Set("corners", TJsonValue::Array());
        for (const auto& c : r.corners) {
            TJsonValue& one = corners.Push(TJsonValue::Object());
            one.Set("output", TJsonValue::Integer(c.output));
            one.Set("corner", TJsonValue::String(align::CornerName(c.corner)));
            one.Set("x", TJsonValue::Integer(c.x));
            one.Set("y", TJsonValue::Integer(c.y));
            one.Set("steps", TJsonValue::Integer(c.steps));
            one.Set("errorUnits", Pair(c.errorUnits));
            one.Set("errorPx", FixedNumber(c.errorPx));
            // Reported for each corner separately, so a run that failed still shows which corners
            // did arrive.
            one.Set("within", TJsonValue::Bool(c.converged));
        }
        j.Set("exitStatus", TJsonValue::Integer(exitStatus));
        return WriteJsonLine(j);
    }
    for (const auto& c : r.corners)
        out += "output " + std::to_string(c.output) + " " + align::CornerName(c.corner) + ": X " +
               std::to_string(c.x) + ", Y " + std::to_string(c.y) + ", off by " +
               Fixed(c.errorUnits.x) + ", " + Fixed(c.errorUnits.y) + " units (" +
               Fixed(c.errorPx) + " camera pixels)" +
               (c.converged ? "" : " - not within half a unit") + "\n";
    // Depends on the run's status, not on the corners' own flags.
    if (r.status == align::AlignStatus::Done) out += "Every corner is on its target.\n";
    return out;
}

}  // namespace trevok::cli
