/*
 * Turns the words of a site command into options, then runs the chosen action on the chosen boxes
 * of a site file and reports each box as text or as one JSON line. ParseSiteWords fills the
 * options that RunSiteCommand works from. RunSiteCommand reads the file, picks boxes and refuses
 * what it can before it gives the ports to RunFleet, whose callback runs one box, prints its
 * outcome and returns its exit status. Pulled values are the one result the callbacks share, under
 * a mutex, and go back into the file after RunFleet returns.
 */
#include "cli/SiteCommands.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <mutex>

#include "cli/CliSession.h"
#include "cli/FleetRun.h"
#include "cli/OperationFailure.h"
#include "cli/SiteAlignCommand.h"
#include "files/AtomicFile.h"
#include "site/SiteBoxRun.h"
#include "site/qt/QtSiteSeams.h"

namespace trevok::cli {

using site::SiteDifferenceText;
using site::TSiteBoxOutcome;
using site::TSiteDifference;
using site::TSiteKind;

namespace {

// The exit status a box's run stands for.
int ExitStatus(TSiteKind kind) {
    // WrongBox and FileFailed both become kExitFile, so code that must tell them apart has to look
    // at the kind, not at the status. There is no default case, which lets a compiler warn when a
    // new kind is left out.
    switch (kind) {
        case TSiteKind::Done: return kExitDone;
        case TSiteKind::Different: return kExitDifferent;
        case TSiteKind::WrongBox: return kExitFile;
        case TSiteKind::PortFailed: return kExitPort;
        case TSiteKind::NoAnswer: return kExitTimeout;
        case TSiteKind::FileFailed: return kExitFile;
    }
    return kExitPort;
}

struct TActionWord {
    const char* word;
    SiteAction action;
};
// Serves both directions: ParseSiteWords looks up the typed word, ActionWord the enum value.
// "align" has no row because it is carried by the siteAlign flag instead of a SiteAction.
constexpr TActionWord kActions[] = {
    {"check", SiteAction::Check},
    {"push", SiteAction::Push},
    {"pull", SiteAction::Pull},
    {"diff", SiteAction::Diff},
};

// An action without a row in kActions gives an empty word, which would end up as the "action"
// member of the JSON line, so a new SiteAction needs a row as well.
const char* ActionWord(SiteAction a) {
    for (const TActionWord& w : kActions)
        if (w.action == a) return w.word;
    return "";
}

std::string IndexList(const std::vector<int>& indices) {
    std::string s;
    // The separator goes in front of every number but the first, so {1, 3} gives "1, 3" and an
    // empty list gives an empty string.
    for (const int i : indices) s += (s.empty() ? "" : ", ") + std::to_string(i);
    return s;
}

std::string BoxJson(SiteAction action, const TSiteBox& box, const TSiteBoxOutcome& r) {
    TJsonValue j = TJsonValue::Object();
    j.Set("box", TJsonValue::String(box.name));
    j.Set("action", TJsonValue::String(ActionWord(action)));
    j.Set("exitStatus", TJsonValue::Integer(ExitStatus(r.kind)));
    // Without an identity these members are left out altogether. With one, a model or output mode
    // that was not given is written as 0.
    if (r.identity) {
        j.Set("model", TJsonValue::Integer(r.identity->Model.value_or(0)));
        j.Set("outputResolution", TJsonValue::Integer(r.identity->OutputMode.value_or(0)));
        j.Set("width", TJsonValue::Integer(r.identity->Resolution.width));
        j.Set("height", TJsonValue::Integer(r.identity->Resolution.height));
        j.Set("asTheSiteSays", TJsonValue::Bool(r.identityMatches));
    }
    j.Set("indices", JsonIntegers(r.indicesDone));
    // The array is set before the loop, so a box without differences still gets an empty list. The
    // reference is used up before the next Set on j.
    TJsonValue& differences = j.Set("differences", TJsonValue::Array());
    for (const TSiteDifference& d : r.differences) {
        TJsonValue& one = differences.Push(TJsonValue::Object());
        one.Set("index", TJsonValue::Integer(d.index));
        one.Set("field", TJsonValue::String(d.field));
        one.Set("site", TJsonValue::Integer(d.site));
        one.Set("box", TJsonValue::Integer(d.box));
    }
    if (r.account) j.Set("done", AccountObject(*r.account, r.filesKept));
    if (!r.error.empty()) j.Set("error", TJsonValue::String(r.error));
    return WriteJsonLine(j);
}

// The closing line of a box that went through.
std::string DoneText(SiteAction action, const TSiteBoxOutcome& r) {
    // One difference reads "1 field differs", while 0 or 3 read "0 fields differ" and "3 fields
    // differ".
    const std::string n = std::to_string(r.differences.size()) +
                          (r.differences.size() == 1 ? " field differs" : " fields differ");
    // Must come before the switch, or a push or pull that touched no index would end in "indices "
    // with nothing after it. When differences exist this is passed over, so a diff that covered no
    // index but found something still reports its count.
    if (action != SiteAction::Check && r.indicesDone.empty() && r.differences.empty())
        return "the site holds no index for this box (pull one with --index N)";
    switch (action) {
        case SiteAction::Check: return "ok";
        case SiteAction::Push:
            return r.differences.empty() ? "pushed indices " + IndexList(r.indicesDone)
                                         : n + " after the push";
        case SiteAction::Pull: return "pulled indices " + IndexList(r.indicesDone);
        case SiteAction::Diff: return r.differences.empty() ? "as the site says" : n;
    }
    return "";
}

// The boxes the options name (--box), else all; with --host only those hanging on that host.
// A usage error (Invalid) when a name is not in the site or hangs on another host.
TResult<std::vector<const TSiteBox*>> ChooseBoxes(const TSite& site, const CliOptions& o) {
    // These pointers lead into site.boxes, so the site must outlive the result and its box list
    // must not change meanwhile.
    std::vector<const TSiteBox*> chosen;
    for (const std::string& name : o.boxes) {
        const TSiteBox* box = FindSiteBox(site, name);
        if (!box) return UsageError("the site has no box " + JsonQuoted(name));
        if (!o.host.empty() && box->host != o.host)
            return UsageError("the box " + JsonQuoted(name) + " hangs on " +
                              (box->host.empty() ? "no host" : "host " + JsonQuoted(box->host)) +
                              ", not on " + JsonQuoted(o.host));
        // Naming a box twice runs it once; the order is that of the first mention on the command
        // line.
        if (std::find(chosen.begin(), chosen.end(), box) == chosen.end()) chosen.push_back(box);
    }
    // Named boxes have already been checked against --host in the loop, so the names alone decide
    // and the host adds no further boxes.
    if (!o.boxes.empty()) return chosen;
    if (!o.host.empty()) return SiteBoxesOnHost(site, o.host);
    for (const TSiteBox& b : site.boxes) chosen.push_back(&b);
    return chosen;
}

// A pull reads the indices given; a push or diff takes those of them the site holds for the box.
std::vector<int> RunIndices(SiteAction action, const TSiteBox& box, const std::vector<int>& given) {
    // A pull is not filtered, because it may bring in an index the site does not hold yet. Without
    // --index, SiteRunIndices does the choosing for the other actions too.
    if (action == SiteAction::Pull || given.empty()) return site::SiteRunIndices(box, given);
    // With --index 2 and --index 5 on a box for which the site holds 2 and 7, only 2 remains. The
    // list can end up empty, which DoneText then reports as no index held.
    std::vector<int> held;
    for (const int i : given)
        if (box.indices.count(i)) held.push_back(i);
    return held;
}

}  // namespace

// The first problem found returns at once, so the options may be partly filled after an error and
// should not be used then. words[0] is not examined here.
TStatus ParseSiteWords(const std::vector<std::string>& words,
                       const std::vector<std::string>& indexTexts, CliOptions& o) {
    o.command = Command::Site;
    const TActionWord* action = nullptr;
    // The size test guards words[1]; with no action word, both action and siteAlign stay unset and
    // the usage error below names the choices.
    if (words.size() > 1)
        for (const TActionWord& w : kActions)
            if (words[1] == w.word) action = &w;
    o.siteAlign = words.size() > 1 && words[1] == "align";
    if (!action && !o.siteAlign) return UsageError("site needs check, push, pull, diff or align");
    if (action) o.siteAction = action->action;
    const std::string what = std::string("site ") + (action ? action->word : "align");
    if (words.size() < 3) return UsageError(what + " needs a site file");
    if (words.size() > 3) return UsageError("unexpected argument '" + words[3] + "'");
    o.file = words[2];
    // Stands before the align branch so that the refusal covers align as well as the four actions.
    if (!o.ports.empty() || !o.portsFrom.empty())
        return UsageError("site takes its ports from the site file, not from --port");
    // Align judges the index texts by its own rules, so none of the checks below apply to it.
    if (o.siteAlign) return ParseSiteAlignOptions(indexTexts, o);
    if (o.backupFirst && o.siteAction != SiteAction::Push)
        return UsageError("--backup-first belongs to site push");
    if (!indexTexts.empty() && o.siteAction == SiteAction::Check)
        return UsageError("--index belongs to site pull, push and diff");
    for (const std::string& t : indexTexts) {
        int n = 0;
        // from_chars stops at the first character that is no digit, so p must be at the end: "3x"
        // parses as 3 but leaves p on the x and is refused. A number too large for int sets ec,
        // and 0 or 11 fails the range test.
        const auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
        if (ec != std::errc() || p != t.data() + t.size() || t.empty() || n < 1 || n > 10)
            return UsageError("--index must be a number from 1 to 10, not '" + t + "'");
        if (std::find(o.indices.begin(), o.indices.end(), n) == o.indices.end())
            o.indices.push_back(n);
    }
    // Together with the duplicate test, --index 7 --index 2 --index 7 becomes 2, 7, so boxes are
    // worked through in ascending order however the options were typed.
    std::sort(o.indices.begin(), o.indices.end());
    return {};
}

int RunSiteCommand(const CliOptions& o, std::FILE* out, std::FILE* err) {
    TResult<TSite> read = ReadSiteFile(o.file);
    if (!read)
        return ReportFailure(kExitFile, read.Error().text + "; no box was touched", o.json, out,
                             err);
    // Has to stay in place until the end of the run: chosen and byPort point into it, and
    // SavePulledValues gets it again at the end.
    TSite site = *std::move(read);
    TResult<std::vector<const TSiteBox*>> picked = ChooseBoxes(site, o);
    if (!picked) return ReportFailure(kExitUsage, picked.Error().text, o.json, out, err);
    const std::vector<const TSiteBox*> chosen = *std::move(picked);
    // What the file holds is the file's fault, as for every other refusal of it.
    if (chosen.empty() && site.boxes.empty())
        return ReportFailure(kExitFile, o.file + " holds no box", o.json, out, err);
    // A host without boxes has nothing to do; a run of a whole fleet asks every host alike.
    if (chosen.empty()) {
        // Only --host can lead here, since named boxes give a non-empty list and no option at all
        // takes every box. The note goes to err, which keeps out free for results.
        std::fprintf(err, "trevok-cli: no box of %s hangs on host %s; nothing to do\n",
                     o.file.c_str(), JsonQuoted(o.host).c_str());
        std::fflush(err);
        return kExitDone;
    }
    if (o.siteAlign) {
        // The wall run picks its boxes by name: hand it what --box and --host chose.
        CliOptions aligned = o;
        aligned.boxes.clear();
        for (const TSiteBox* b : chosen) aligned.boxes.push_back(b->name);
        return RunSiteAlign(aligned, site, out, err);
    }

    if (const std::string problem = site::SitePortProblem(chosen); !problem.empty())
        return ReportFailure(kExitFile, o.file + ":" + problem + "; no box was touched", o.json,
                             out, err);

    // A pull that could not save what it read would have read every box for nothing.
    if (o.siteAction == SiteAction::Pull)
        if (const TStatus writable = CheckFileWritable(o.file); !writable)
            return ReportFailure(kExitFile, writable.Error().text + "; no box was touched", o.json,
                                 out, err);

    // Lines, traces and errors name the box; JSON objects carry the port as well, as for any
    // run of many boxes.
    std::map<std::string, const TSiteBox*> byPort;
    // ports and names run in step, in the order of chosen. byPort holds one box per port, so a
    // repeated port would leave only the last box; the port check therefore comes first.
    std::vector<std::string> ports, names;
    for (const TSiteBox* b : chosen) {
        ports.push_back(b->port);
        names.push_back(b->name);
        byPort[b->port] = b;
    }
    // The callback below captures this, the map and the link factory by reference, so no callback
    // may still be running once RunFleet has returned.
    std::mutex pulledMutex;
    site::TPulledValues pulled;
    const site::TSiteLinkFactory links = site::SerialSiteLinks();

    const int worst = RunFleet(
        ports, o.json, out, err,
        [&](const std::string& port, std::FILE* boxOut, std::FILE* boxErr) {
            // byPort is complete before the fleet starts and is only read from here on, so this
            // lookup needs no lock.
            const TSiteBox& box = *byPort.at(port);
            const auto progress = [&](const std::string& line) {
                // Under --json the progress lines are dropped, so that boxOut carries nothing but
                // the JSON line.
                if (o.json) return;
                std::fprintf(boxOut, "%s\n", line.c_str());
                std::fflush(boxOut);
            };
            // Stays empty without --trace. Trace lines go to boxErr and are therefore allowed
            // alongside JSON.
            std::function<void(const std::string&)> trace;
            if (o.trace)
                trace = [boxErr](const std::string& line) {
                    std::fprintf(boxErr, "%s\n", line.c_str());
                    std::fflush(boxErr);
                };
            const TSiteBoxOutcome r =
                site::RunSiteBox(o.siteAction, box, RunIndices(o.siteAction, box, o.indices),
                                 o.backupFirst, links, progress, trace);
            // Printed before the error or closing line, so differences found before a box stopped
            // are shown as well.
            if (!o.json)
                for (const TSiteDifference& d : r.differences)
                    std::fprintf(boxOut, "%s\n", SiteDifferenceText(d).c_str());
            if (!r.error.empty()) {
                // Goes to boxErr in JSON mode too, although BoxJson repeats the text in its
                // "error" member.
                std::fprintf(boxErr, "trevok-cli: %s\n", r.error.c_str());
                std::fflush(boxErr);
            } else if (!o.json) {
                std::fprintf(boxOut, "%s\n", DoneText(o.siteAction, r).c_str());
            }
            if (o.json) std::fputs(BoxJson(o.siteAction, box, r).c_str(), boxOut);
            std::fflush(boxOut);
            // A pull that ended in any other way is left out, so a box read halfway cannot put a
            // partial set of values into the file.
            if (o.siteAction == SiteAction::Pull && r.kind == TSiteKind::Done) {
                const std::lock_guard lock(pulledMutex);
                pulled[box.name] = r.pulled;
            }
            return ExitStatus(r.kind);
        },
        names);

    if (o.siteAction != SiteAction::Pull || pulled.empty()) return worst;
    // Only boxes read in full go into the file; everything else in it stays as it was.
    if (const TStatus saved = site::SavePulledValues(o.file, site, pulled); !saved)
        return std::max(worst, ReportFailure(kExitFile, saved.Error().text, o.json, out, err));
    if (!o.json) {
        // The two counts differ when some boxes failed: three chosen with one unreachable gives 2
        // of 3.
        std::fprintf(out, "Wrote what %zu of %zu boxes hold into %s.\n", pulled.size(),
                     chosen.size(), o.file.c_str());
        std::fflush(out);
    }
    return worst;
}

}  // namespace trevok::cli
