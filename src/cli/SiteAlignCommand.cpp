/*
 * Runs the camera alignment of a site's wall for one index and reports it as text or JSON lines.
 * RunSiteAlign settles what can fail early (camera source, writable site file, camera module)
 * before it hands a request and a rig of callbacks to site::RunWallAlign. TPrinter reports each
 * round while that runs; afterwards the outcome becomes an exit status, the aligned values are
 * saved if asked for, and the final report is printed. The status is worked out before saving,
 * since a failed save may raise it, and the report comes last because it carries both.
 */
#include "cli/SiteAlignCommand.h"

#include <QCoreApplication>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

#include "camera/CameraModuleLoader.h"
#include "camera/CameraSources.h"
#include "cli/CameraAlign.h"
#include "cli/CliSession.h"
#include "files/AtomicFile.h"
#include "site/qt/QtSiteSeams.h"

namespace trevok::cli {

namespace {

// Meant for boxes already known to have failed, which is why even Done gives an error status here.
int BoxExit(site::TSiteKind kind) {
    switch (kind) {
        case site::TSiteKind::Done: return kExitCamera;  // failed on what the camera saw
        case site::TSiteKind::Different: return kExitDifferent;
        case site::TSiteKind::WrongBox:
        case site::TSiteKind::FileFailed: return kExitFile;
        case site::TSiteKind::PortFailed: return kExitPort;
        case site::TSiteKind::NoAnswer: return kExitTimeout;
    }
    return kExitPort;
}

// These words are the "status" values of the JSON report, so a change here changes what scripts
// read.
const char* StatusWord(site::TWallAlignStatus s) {
    switch (s) {
        case site::TWallAlignStatus::Done: return "done";
        case site::TWallAlignStatus::NotSharp: return "not-sharp";
        case site::TWallAlignStatus::CameraFailed: return "camera-failed";
        case site::TWallAlignStatus::Unreachable: return "unreachable";
        case site::TWallAlignStatus::BoxesFailed: return "boxes-failed";
        case site::TWallAlignStatus::Stopped: return "stopped";
        case site::TWallAlignStatus::Refused: return "refused";
    }
    return "";
}

// Prints as the run goes: a line per box and round (JSON: an object per round).
class TPrinter final : public site::IWallAlignObserver {
public:
    TPrinter(bool json, std::FILE* out) : json_(json), out_(out) {}
    // A round is otherwise printed only when the next one begins, so the last round would be lost
    // without this flush.
    ~TPrinter() override { Flush(); }

    void OnProgress(const site::TWallBoxProgress& p) override {
        // Round 0 carries a change of a box's state and no corner counts. JSON output leaves it
        // out here; the final object lists each box's state.
        if (p.round == 0) {
            if (json_) return;
            std::string line = TerminalText(p.box) + ": " + site::WallBoxStateText(p.state);
            if (!p.message.empty()) line += ": " + TerminalText(p.message);
            Put(line + "\n");
            return;
        }
        if (!json_) {
            Put(TerminalText(p.box) + ": round " + std::to_string(p.round) + ": " +
                std::to_string(p.cornersLeft) + " of " + std::to_string(p.corners) +
                " corners to go, worst " + Fixed(p.worstUnits) + " units\n");
            return;
        }
        // A new round number closes the one before: reports for round 1 from A and B, then round 2
        // from A, print one object for round 1 holding A and B. A report that came back to an
        // earlier round would open a second object for it.
        if (p.round != round_) Flush();
        round_ = p.round;
        TJsonValue& b = boxes_.Push(TJsonValue::Object());
        b.Set("box", TJsonValue::String(p.box));
        b.Set("corners", TJsonValue::Integer(p.corners));
        b.Set("cornersLeft", TJsonValue::Integer(p.cornersLeft));
        b.Set("worstUnits", FixedNumber(p.worstUnits));
    }
    void Flush() {
        // The very first report changes round_ from 0, and this test keeps that flush from
        // printing an empty round.
        if (!json_ || boxes_.items.empty()) return;
        TJsonValue j = TJsonValue::Object();
        j.Set("round", TJsonValue::Integer(round_));
        j.Set("boxes", std::move(boxes_));
        // A moved-from value has no content to rely on, so the list is made a fresh array before
        // the next round collects into it.
        boxes_ = TJsonValue::Array();
        Put(WriteJsonLine(j));
    }

private:
    void Put(const std::string& s) {
        std::fputs(s.c_str(), out_);
        // Flushed at once so that a reader on a pipe follows the run while the wall is still
        // moving.
        std::fflush(out_);
    }
    bool json_;
    std::FILE* out_;
    int round_ = 0;
    TJsonValue boxes_ = TJsonValue::Array();
};

}  // namespace

int WallAlignExitStatus(const site::TWallAlignOutcome& r) {
    using S = site::TWallAlignStatus;
    // The first five statuses settle the exit status by themselves; the last two leave it to the
    // boxes and corners below.
    switch (r.status) {
        case S::Done: return kExitDone;
        case S::Unreachable: return kExitUnreachable;
        case S::CameraFailed:
        case S::Stopped: return kExitCamera;
        case S::Refused: return kExitFile;
        case S::NotSharp:
        case S::BoxesFailed: break;
    }
    // The highest status wins: one box without an answer (3) and an unfinished corner on another
    // box (6) give 6.
    int worst = kExitDone;
    for (const site::TWallBoxResult& b : r.boxes)
        if (b.state == site::TWallBoxState::Failed) worst = std::max(worst, BoxExit(b.kind));
    // A failed box says its own status; the corners of the others say whether they got there.
    for (const site::TWallCornerResult& c : r.corners) {
        const auto box =
            std::find_if(r.boxes.begin(), r.boxes.end(),
                         [&](const site::TWallBoxResult& b) { return b.name == c.box; });
        // Corners of a failed box are passed over, as they would otherwise turn its port or file
        // status into a camera failure. A corner whose box is not in the list counts as one of a
        // working box.
        const bool failed = box != r.boxes.end() && box->state == site::TWallBoxState::Failed;
        if (!c.converged && !failed) worst = std::max(worst, kExitCamera);
    }
    // Only runs that did not reach Done get here, so a result of 0 would report success wrongly;
    // it becomes the camera status.
    return worst == kExitDone ? kExitCamera : worst;
}

TStatus ParseSiteAlignOptions(const std::vector<std::string>& indexTexts, CliOptions& o) {
    if (o.backupFirst) return UsageError("--backup-first belongs to site push");
    // Both a missing --index and a repeated one are refused, so no value silently wins over
    // another.
    if (indexTexts.size() != 1) return UsageError("site align needs --index N (1 to 10), once");
    const std::string& t = indexTexts[0];
    int n = 0;
    // from_chars takes no leading blank or plus sign, and comparing p with the end refuses
    // trailing text: "10" passes, while "+3", "3x" and "11" do not. The option is stored only
    // after every test has passed.
    const auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
    if (ec != std::errc() || p != t.data() + t.size() || t.empty() || n < 1 || n > 10)
        return UsageError("--index must be a number from 1 to 10, not '" + t + "'");
    o.index = n;
    return {};
}

int RunSiteAlign(const CliOptions& o, const TSite& site, std::FILE* out, std::FILE* err) {
    // --camera overrides the source in the site file; an empty string stands for neither being
    // given.
    const std::string source = !o.camera.empty() ? o.camera
                               : site.camera     ? site.camera->source
                                                 : std::string();
    if (source.empty())
        return ReportFailure(kExitUsage,
                             "site align needs --camera SOURCE or a \"source\" in the site's "
                             "\"camera\"",
                             o.json, out, err);
    // Tested before anything moves, so that a run does not align the whole wall only to find that
    // its values cannot be stored.
    if (o.save)
        if (const TStatus writable = CheckFileWritable(o.file); !writable)
            return ReportFailure(kExitFile, writable.Error().text + "; no box was touched", o.json,
                                 out, err);

    const TResult<camera::ICameraModule*> loaded = camera::CameraModule();
    if (!loaded) return ReportFailure(kExitCamera, loaded.Error().text, o.json, out, err);
    camera::ICameraModule& module = **loaded;
    TResult<std::unique_ptr<camera::IPictureSource>> opened =
        camera::OpenFrameSource(module, source);
    if (!opened)
        return ReportFailure(CameraOpenExitCode(opened.Error()), opened.Error().text, o.json, out,
                             err);
    // Declared before markers, which is built on *pictures, so that it is destroyed after it.
    const std::unique_ptr<camera::IPictureSource> pictures = *std::move(opened);
    // Every box of the site has markers of its own; one camera tells the first 25 apart.
    const int boxes =
        std::min(static_cast<int>(site.boxes.size()), static_cast<int>(site::kMaxCameraBoxes));
    const std::unique_ptr<align::IMarkerCamera> markers = module.MarkerCamera(
        *pictures, camera::TPictureSize{o.patternWidth, o.patternHeight}, {}, boxes);

    site::TWallAlignRequest request;
    request.site = site;
    request.index = o.index;
    request.boxes = o.boxes;
    site::TWallAlignRig rig;
    rig.camera = markers.get();
    rig.makeLink = site::SerialSiteLinks();
    rig.startThread = site::StartQtThread;
    // A box's replies are taken on its own thread between its moves.
    rig.pump = [] { QCoreApplication::processEvents(); };
    if (o.trace)
        rig.trace = [err](const std::string& line) {
            std::fprintf(err, "%s\n", TerminalText(line).c_str());
            std::fflush(err);
        };
    site::TWallAlignOutcome r;
    {
        TPrinter printer(o.json, out);
        r = site::RunWallAlign(request, rig, &printer);
    }
    int rc = WallAlignExitStatus(r);
    if (r.status == site::TWallAlignStatus::Refused) {
        // A box name the site does not have is a mistake in the command, other refusals are put
        // down to the file. The two are told apart by the message text, so rewording it in the
        // wall run would change the exit status.
        const bool usage = r.message.find("has no box") != std::string::npos;
        return ReportFailure(usage ? kExitUsage : kExitFile, r.message + "; no box was touched",
                             o.json, out, err);
    }

    int saved = 0;
    std::string saveError;
    // Saving does not depend on the run having reached Done: boxes that did not fail and returned
    // values are stored even when others failed.
    if (o.save) {
        site::TPulledValues aligned;
        for (const site::TWallBoxResult& b : r.boxes)
            if (b.state != site::TWallBoxState::Failed && b.values)
                aligned[b.name][o.index] = *b.values;
        if (!aligned.empty()) {
            // The site is passed in as const, so the values are merged into a copy.
            TSite merged = site;
            if (const TStatus written = site::SavePulledValues(o.file, merged, aligned); written) {
                saved = static_cast<int>(aligned.size());
            } else {
                saveError = written.Error().text;
                // A failed save raises 0 to the file status 4 but leaves a higher one, such as 6,
                // in place. The cast gives std::max two arguments of one type.
                rc = std::max(rc, static_cast<int>(kExitFile));
            }
        }
    }

    if (o.json) {
        TJsonValue j = TJsonValue::Object();
        j.Set("status", TJsonValue::String(StatusWord(r.status)));
        if (!r.message.empty()) j.Set("error", TJsonValue::String(r.message));
        j.Set("rounds", TJsonValue::Integer(r.rounds));
        TJsonValue& corners = j.Set("corners", TJsonValue::Array());
        for (const site::TWallCornerResult& c : r.corners) {
            TJsonValue& one = corners.Push(TJsonValue::Object());
            one.Set("box", TJsonValue::String(c.box));
            one.Set("output", TJsonValue::Integer(c.output));
            one.Set("corner", TJsonValue::String(align::CornerName(c.corner)));
            one.Set("x", TJsonValue::Integer(c.x));
            one.Set("y", TJsonValue::Integer(c.y));
            TJsonValue& e = one.Set("errorUnits", TJsonValue::Array());
            e.Push(FixedNumber(c.errorUnits.x));
            e.Push(FixedNumber(c.errorUnits.y));
            one.Set("within", TJsonValue::Bool(c.converged));
        }
        TJsonValue& boxes = j.Set("boxes", TJsonValue::Array());
        for (const site::TWallBoxResult& b : r.boxes) {
            TJsonValue& one = boxes.Push(TJsonValue::Object());
            one.Set("box", TJsonValue::String(b.name));
            one.Set("state", TJsonValue::String(site::WallBoxStateText(b.state)));
            if (!b.message.empty()) one.Set("error", TJsonValue::String(b.message));
        }
        // Present only with --save, so 0 means that saving was asked for and no box was stored.
        if (o.save) j.Set("saved", TJsonValue::Integer(saved));
        if (!saveError.empty()) j.Set("saveError", TJsonValue::String(saveError));
        j.Set("exitStatus", TJsonValue::Integer(rc));
        std::fputs(WriteJsonLine(j).c_str(), out);
    } else {
        for (const site::TWallCornerResult& c : r.corners)
            std::fprintf(out, "%s\n",
                         TerminalText(c.box + " output " + std::to_string(c.output) + " " +
                                      align::CornerName(c.corner) + ": X " + std::to_string(c.x) +
                                      ", Y " + std::to_string(c.y) + ", off by " +
                                      Fixed(c.errorUnits.x) + ", " + Fixed(c.errorUnits.y) +
                                      " units" + (c.converged ? "" : " - not within half a unit"))
                             .c_str());
        // Said only for Done; after other endings the corner lines and the message on err tell the
        // result.
        if (r.status == site::TWallAlignStatus::Done)
            std::fprintf(out, "Every corner is on its target (%zu corners, %d rounds).\n",
                         r.corners.size(), r.rounds);
        if (o.save && saved > 0)
            std::fprintf(out, "Wrote index %d of %d of %zu boxes into %s.\n", o.index, saved,
                         r.boxes.size(), TerminalText(o.file).c_str());
    }
    // out is flushed before err is written, so the report comes ahead of the errors when both go
    // to one terminal. The messages go to err with JSON output too.
    std::fflush(out);
    if (!r.message.empty()) std::fprintf(err, "trevok-cli: %s\n", TerminalText(r.message).c_str());
    if (!saveError.empty()) std::fprintf(err, "trevok-cli: %s\n", TerminalText(saveError).c_str());
    std::fflush(err);
    return rc;
}

}  // namespace trevok::cli
