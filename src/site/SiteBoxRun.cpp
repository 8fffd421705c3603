/*
 * Carries out one action (check, diff, pull or push) on one box and gathers what happened in a
 * TSiteBoxOutcome. RunSiteBox opens a link, compares the box's identity with the site, then runs
 * read, write or verify operations index by index, while the difference helpers collect mismatches
 * and turn them into text. A failure comes back as a kind and a text, and what was done before it
 * is kept. Merging pulled values into the site and saving it are separate functions.
 */
#include "site/SiteBoxRun.h"

#include "files/BoxBackup.h"
#include "operations/IndexOperations.h"

namespace trevok::site {

const char* SiteKindText(TSiteKind kind) {
    switch (kind) {
        case TSiteKind::Done: return "done";
        case TSiteKind::Different: return "differs";
        case TSiteKind::WrongBox: return "not the box the site says";
        case TSiteKind::PortFailed: return "port failed";
        case TSiteKind::NoAnswer: return "no answer";
        case TSiteKind::FileFailed: return "file failed";
    }
    return "";
}

std::string SitePortProblem(const std::vector<const TSiteBox*>& boxes) {
    return SiteDeviceProblem(boxes);
}

// Given indices are used as they stand, with no check against the box's own; an empty list means
// every index the site has for the box.
std::vector<int> SiteRunIndices(const TSiteBox& box, const std::vector<int>& given) {
    if (!given.empty()) return given;
    std::vector<int> indices;
    for (const auto& entry : box.indices) indices.push_back(entry.first);
    return indices;
}

std::vector<TSiteDifference> IdentityDifferences(const TSiteBox& box, const TBoxIdentity& id) {
    std::vector<TSiteDifference> d;
    // A value the box did not report becomes -1 and so differs from any real site value: a site
    // model of 3 against a missing one is listed as site 3, box -1.
    const int model = id.Model.value_or(-1), mode = id.OutputMode.value_or(-1);
    if (model != box.model) d.push_back({0, "model", box.model, model});
    if (mode != box.outputResolution)
        d.push_back({0, "outputResolution", box.outputResolution, mode});
    return d;
}

void AddSiteDifferences(int index, const std::vector<TFieldDifference>& found, bool loopCompared,
                        std::vector<TSiteDifference>& out) {
    for (const TFieldDifference& d : found) {
        // The loop fields belong to the box and not to one index, so they are filed under index 0.
        // With loopCompared true they are left out, which keeps them from being listed again for
        // every index.
        const bool loop = d.field == Field::LR || d.field == Field::LT;
        if (loop && loopCompared) continue;
        out.push_back({loop ? 0 : index, std::string(FieldName(d.field)), d.expected, d.box});
    }
}

std::string SiteDifferenceText(const TSiteDifference& d) {
    // The loop test comes first because loop entries carry index 0 as well. {0, "LT", 5, 7} gives
    // "loop LT: site 5, box 7", and {0, "model", 2, 4} gives "model: site 2, box 4".
    const std::string where = d.field == "LR" || d.field == "LT" ? "loop " + d.field
                              : d.index > 0 ? "index " + std::to_string(d.index) + " " + d.field
                                            : d.field;
    return where + ": site " + std::to_string(d.site) + ", box " + std::to_string(d.box);
}

std::string SiteDifferencesText(const std::vector<TSiteDifference>& differences) {
    std::string text;
    for (const TSiteDifference& d : differences)
        text += (text.empty() ? "" : "; ") + SiteDifferenceText(d);
    return text;
}

TSiteBoxOutcome RunSiteBox(SiteAction action, const TSiteBox& box, const std::vector<int>& indices,
                           bool backupFirst, const TSiteLinkFactory& makeLink,
                           const TLineSink& progress, const TLineSink& trace) {
    // Filled by reference from inside run, so that what was done before an early return or an
    // exception is still reported.
    TSiteBoxOutcome result;
    // A push's records, index by index, so that a box that stops part-way says what it holds.
    std::vector<TIndexRecord> records;
    std::optional<TWriteReached> partly;
    const auto account = [&] {
        // Only a push has an account; for the other actions result.account stays empty and the
        // last step adds no text.
        if (action == SiteAction::Push) result.account = AccountWrites(indices, records, partly);
    };
    const auto run = [&]() -> TSiteBoxResult<void> {
        const std::unique_ptr<ISiteBoxLink> link = makeLink(trace);
        const TSiteBoxResult<TBoxIdentity> opened = link->Open(box.port);
        if (!opened) return opened.Error();
        const TBoxIdentity& id = *opened;
        result.identity = id;
        const auto mismatch = IdentityDifferences(box, id);
        result.identityMatches = mismatch.empty();
        progress("answers: model " + std::to_string(id.Model.value_or(0)) + ", output resolution " +
                 std::to_string(id.OutputMode.value_or(0)) + " (" +
                 std::to_string(id.Resolution.width) + " x " +
                 std::to_string(id.Resolution.height) + ")" +
                 (mismatch.empty() ? ", as the site says" : ", not as the site says"));
        if (!mismatch.empty()) {
            // A diff goes on to compare the indices with the mismatch already in its list; the
            // other actions stop here.
            if (action == SiteAction::Diff) {
                result.differences = mismatch;
            } else {
                // Values of another model or resolution would be clamped or land in outputs
                // the box does not have.
                result.kind = TSiteKind::WrongBox;
                result.error = (action == SiteAction::Check ? "" : "skipped, not touched: ") +
                               SiteDifferencesText(mismatch);
                account();
                return {};
            }
        }
        std::optional<TSafetyCopyPlace> copies;
        if (backupFirst) copies = TSafetyCopyPlace{SafetyCopyDirectory(), box.port};
        bool loopCompared = false;
        // A check is complete once the identity has matched, so it gets an empty list and skips
        // the loop.
        for (const int index : action == SiteAction::Check ? std::vector<int>{} : indices) {
            const std::string n = std::to_string(index);
            if (action == SiteAction::Pull) {
                const TSiteBoxResult<TOperationResult> read =
                    link->Run(std::make_unique<TReadIndex>(index));
                if (!read) return read.Error();
                result.pulled[index] = read->Values;
                progress("read index " + n);
                result.indicesDone.push_back(index);
                continue;
            }
            const TFieldValues values = SiteIndexValues(box, index);
            if (action == SiteAction::Push) {
                const TSiteBoxResult<TOperationResult> w =
                    link->Run(std::make_unique<TWriteIndex>(index, values, copies));
                if (!w) {
                    // The error of a write can carry a result that tells how far it got and which
                    // files it kept. Both are taken over before the error is returned, because the
                    // account and the outcome need them.
                    if (const auto& r = w.Error().result) {
                        partly = r->Reached;
                        for (const std::string& f : r->FilesKept()) result.filesKept.push_back(f);
                    }
                    return w.Error();
                }
                for (const TIndexRecord& r : w->Indices)
                    if (!r.SafetyCopy.empty()) {
                        progress("kept index " + n + " as it was in " + r.SafetyCopy);
                        result.filesKept.push_back(r.SafetyCopy);
                    }
                // Added before the read-back, so the index is still in the account if that fails;
                // Read turns true only after the verify has returned a result.
                records.push_back({index, {}, {}, false, true, false, {}});
            }
            const TSiteBoxResult<TOperationResult> v =
                link->Run(std::make_unique<TVerifyIndex>(index, values));
            if (!v) return v.Error();
            if (action == SiteAction::Push) records.back().Read = true;
            // Only what this index adds decides the wording below, as the list can already hold
            // entries from earlier indices or, in a diff, from the identity.
            const std::size_t before = result.differences.size();
            for (const TIndexRecord& r : v->Indices)
                AddSiteDifferences(index, r.Differences, loopCompared, result.differences);
            // A push reads every index back whole; a diff names the box's loop once.
            loopCompared = action == SiteAction::Diff;
            const bool same = result.differences.size() == before;
            progress(action == SiteAction::Push
                         ? "wrote index " + n +
                               (same ? ", read back unchanged" : ", read back with differences")
                         : "compared index " + n);
            result.indicesDone.push_back(index);
        }
        if (!result.differences.empty()) result.kind = TSiteKind::Different;
        account();
        link->Close();
        return {};
    };
    try {
        if (const TSiteBoxResult<void> ran = run(); !ran) {
            result.kind = ran.Error().kind;
            result.error = ran.Error().text;
        }
    } catch (const std::exception& e) {
        // The port layer's own exception, from a line that failed under a slot.
        result.kind = TSiteKind::PortFailed;
        result.error = e.what();
    }
    // A run that stopped early usually has no account yet, so a push gets it here and its text is
    // added to the error. A push refused as WrongBox made its account before returning, so its
    // error is left as it is.
    if (result.kind != TSiteKind::Done && result.kind != TSiteKind::Different && !result.account) {
        account();
        if (result.account) result.error += "; " + AccountText(*result.account);
    }
    return result;
}

// Boxes are matched by name: a site box with no pulled entry keeps its values, and a pulled name
// that the site lacks is ignored.
void MergePulledValues(TSite& site, const TPulledValues& pulled) {
    for (TSiteBox& box : site.boxes) {
        const auto it = pulled.find(box.name);
        if (it == pulled.end()) continue;
        for (const auto& [index, values] : it->second) SetSiteIndexValues(box, index, values);
    }
}

// site is changed before the save, so it holds the pulled values even when the returned status
// reports a failure.
TStatus SavePulledValues(const std::string& path, TSite& site, const TPulledValues& pulled) {
    MergePulledValues(site, pulled);
    return SaveSiteFile(path, site);
}

}  // namespace trevok::site
