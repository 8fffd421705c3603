#include "cli/CameraAlign.h"

#include <cmath>
#include <vector>

#include "camera/CameraModuleLoader.h"
#include "cli/CliSession.h"
#include "cli/ValueReport.h"
#include "files/AtomicFile.h"

namespace trevok::cli {

namespace {

std::string Fixed(double v, int decimals = 2) {
    if (!std::isfinite(v)) return "null";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

std::string Pair(const align::TPoint& p) { return "[" + Fixed(p.x) + ", " + Fixed(p.y) + "]"; }

const char* StatusWord(align::AlignStatus s) {
    switch (s) {
        case align::AlignStatus::Done: return "done";
        case align::AlignStatus::NotSharp: return "not-sharp";
        case align::AlignStatus::CameraFailed: return "camera-failed";
        case align::AlignStatus::Unreachable: return "unreachable";
        case align::AlignStatus::Stopped: return "stopped";
    }
    return "";
}

}  // namespace

int WritePattern(const CliOptions& o, std::FILE* out, std::FILE* err) {
    camera::ICameraModule* module = nullptr;
    try {
        module = &camera::CameraModule();
    } catch (const camera::TCameraModuleError& e) {
        return ReportFailure(kExitCamera, e.what(), o.json, out, err);
    }
    camera::TGreyPicture pattern;
    try {
        pattern = module->TestPattern({o.patternWidth, o.patternHeight});
    } catch (const std::exception& e) {
        return ReportFailure(kExitUsage, e.what(), o.json, out, err);
    }
    // The suffix picks the format.
    std::string ext = o.file.substr(std::min(o.file.rfind('.'), o.file.size()));
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext != ".png" && ext != ".pgm" && ext != ".bmp")
        return ReportFailure(kExitUsage, "pattern writes .png, .pgm or .bmp files, not " + o.file,
                             o.json, out, err);
    std::string bytes;
    if (!module->EncodePicture(pattern, ext.substr(1), bytes))
        return ReportFailure(kExitFile, "cannot encode the pattern as " + ext, o.json, out, err);
    if (const std::error_code ec = WriteFileAtomically(o.file, bytes))
        return ReportFailure(kExitFile, "Cannot create file " + o.file + ": " + ec.message(),
                             o.json, out, err);
    const std::string size = std::to_string(o.patternWidth) + "x" + std::to_string(o.patternHeight);
    std::fputs(
        o.json ? ("{\"pattern\": " + JsonString(o.file) + ", \"size\": \"" + size + "\"}\n").c_str()
               : ("Wrote the " + size + " test pattern to " + o.file + ".\n").c_str(),
        out);
    return kExitDone;
}

std::string StepLine(const align::TStepReport& s, bool json) {
    const std::string corner = align::CornerName(s.corner);
    if (json)
        return "{\"output\": " + std::to_string(s.output) + ", \"corner\": \"" + corner +
               "\", \"step\": " + std::to_string(s.step) + ", \"x\": " + std::to_string(s.x) +
               ", \"y\": " + std::to_string(s.y) + ", \"measured\": " + Pair(s.measured) +
               ", \"target\": " + Pair(s.target) + ", \"errorUnits\": " + Pair(s.errorUnits) +
               "}\n";
    return "output " + std::to_string(s.output) + " " + corner + " step " + std::to_string(s.step) +
           ": X " + std::to_string(s.x) + ", Y " + std::to_string(s.y) + "; off by " +
           Fixed(s.errorUnits.x) + ", " + Fixed(s.errorUnits.y) + " units\n";
}

int AlignExitStatus(align::AlignStatus s) {
    switch (s) {
        case align::AlignStatus::Done: return kExitDone;
        case align::AlignStatus::Unreachable: return kExitUnreachable;
        default: return kExitCamera;
    }
}

std::string ResultReport(const align::TAlignResult& r, int exitStatus, bool json) {
    std::string out;
    if (json) {
        out = "{\"status\": \"" + std::string(StatusWord(r.status)) + "\", ";
        if (!r.message.empty()) out += "\"error\": " + JsonString(r.message) + ", ";
        out += "\"corners\": [";
        for (std::size_t i = 0; i < r.corners.size(); ++i) {
            const auto& c = r.corners[i];
            out += std::string(i ? ", " : "") + "{\"output\": " + std::to_string(c.output) +
                   ", \"corner\": \"" + align::CornerName(c.corner) +
                   "\", \"x\": " + std::to_string(c.x) + ", \"y\": " + std::to_string(c.y) +
                   ", \"steps\": " + std::to_string(c.steps) +
                   ", \"errorUnits\": " + Pair(c.errorUnits) +
                   ", \"errorPx\": " + Fixed(c.errorPx) +
                   ", \"within\": " + (c.converged ? "true" : "false") + "}";
        }
        return out + "], \"exitStatus\": " + std::to_string(exitStatus) + "}\n";
    }
    for (const auto& c : r.corners)
        out += "output " + std::to_string(c.output) + " " + align::CornerName(c.corner) + ": X " +
               std::to_string(c.x) + ", Y " + std::to_string(c.y) + ", off by " +
               Fixed(c.errorUnits.x) + ", " + Fixed(c.errorUnits.y) + " units (" +
               Fixed(c.errorPx) + " camera pixels)" +
               (c.converged ? "" : " - not within half a unit") + "\n";
    if (r.status == align::AlignStatus::Done) out += "Every corner is on its target.\n";
    return out;
}

}  // namespace trevok::cli
