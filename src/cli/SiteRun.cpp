/*
 * Carries out one action on one box and gathers everything it learned in a single outcome.
 * RunSiteBox opens the link, holds the box's identity against the site's, then works through the
 * indices one at a time. Comparisons become TSiteDifference entries, which SiteDifferenceText
 * turns into lines. Standard exceptions from the link end the run and are turned into a status and
 * an error text, so the caller reads the outcome instead of catching them.
 */
#include "cli/SiteRun.h"

#include "cli/CliSession.h"
#include "cli/SiteBoxLink.h"

namespace trevok::cli {

std::vector<int> SiteRunIndices(const TSiteBox& box, const std::vector<int>& given) {
    // Given indices are passed on as they are, even those the site does not hold for the box.
    if (!given.empty()) return given;
    std::vector<int> indices;
    for (const auto& entry : box.indices) indices.push_back(entry.first);
    return indices;
}

std::vector<TSiteDifference> IdentityDifferences(const TSiteBox& box, const Identity& id) {
    std::vector<TSiteDifference> d;
    // The site's value comes before the box's: a site model of 100 against a box model of 105
    // gives {0, "model", 100, 105}.
    if (id.model != box.model) d.push_back({0, "model", box.model, id.model});
    if (id.outputMode != box.outputResolution)
        d.push_back({0, "outputResolution", box.outputResolution, id.outputMode});
    return d;
}

void CompareSiteIndex(const TSiteBox& box, int index, const Values& fromBox, bool singleOutput,
                      bool loopCompared, std::vector<TSiteDifference>& out) {
    for (const TFieldDifference& d :
         CompareFieldValues(SiteIndexValues(box, index), fromBox, singleOutput)) {
        // LR and LT belong to the box as a whole, so they are filed under index 0. With
        // loopCompared set they are skipped, so a diff of indices 2 and 3 reports a differing LR
        // once instead of twice.
        const bool loop = d.field == Field::LR || d.field == Field::LT;
        if (loop && loopCompared) continue;
        out.push_back({loop ? 0 : index, std::string(FieldName(d.field)), d.expected, d.box});
    }
}

std::string SiteDifferenceText(const TSiteDifference& d) {
    // The loop fields are tested first because they also carry index 0 and would otherwise lose
    // the word "loop". TLY1 at index 3 becomes "index 3 TLY1", and model at index 0 stays "model".
    const std::string where = d.field == "LR" || d.field == "LT" ? "loop " + d.field
                              : d.index > 0 ? "index " + std::to_string(d.index) + " " + d.field
                                            : d.field;
    return where + ": site " + std::to_string(d.site) + ", box " + std::to_string(d.box);
}

TSiteBoxOutcome RunSiteBox(SiteAction action, const TSiteBox& box, const std::vector<int>& indices,
                           bool backupFirst,
                           const std::function<void(const std::string&)>& progress) {
    TSiteBoxOutcome result;
    TSiteBoxLink link;
    try {
        const Identity id = link.Open(box.port);
        // Stored before anything else can fail, so the outcome still tells which box answered when
        // a later step throws.
        result.identity = id;
        const auto mismatch = IdentityDifferences(box, id);
        result.identityMatches = mismatch.empty();
        progress("answers: model " + std::to_string(id.model) + ", output resolution " +
                 std::to_string(id.outputMode) + " (" + std::to_string(id.width) + " x " +
                 std::to_string(id.height) + ")" +
                 (mismatch.empty() ? ", as the site says" : ", not as the site says"));
        if (!mismatch.empty()) {
            std::string what;
            for (const auto& d : mismatch)
                what += (what.empty() ? "" : "; ") + SiteDifferenceText(d);
            if (action == SiteAction::Diff) {
                // A diff only reads, so it goes on to the indices with the identity differences at
                // the head of its list.
                result.differences = mismatch;
            } else {
                // Values of another model or resolution would be clamped or land in outputs
                // the box does not have.
                result.status = kExitFile;
                result.error = (action == SiteAction::Check ? "" : "skipped, not touched: ") + what;
                return result;
            }
        }
        bool loopCompared = false;
        // A check gets an empty list and so ends after the identity comparison, whatever indices
        // were passed in.
        for (const int index : action == SiteAction::Check ? std::vector<int>{} : indices) {
            const std::string n = std::to_string(index);
            if (action == SiteAction::Push) {
                // The copy must be taken before the write, which replaces the values it is meant
                // to keep.
                if (backupFirst)
                    progress("kept index " + n + " as it was in " + link.KeepSafetyCopy(index));
                link.Write(index, SiteIndexValues(box, index));
                // The list grows over all indices, so the earlier size is what shows whether this
                // index added anything.
                const std::size_t before = result.differences.size();
                // Passing false keeps the loop in the comparison after each write, unlike a diff,
                // which looks at it for its first index only.
                CompareSiteIndex(box, index, link.Read(index), id.singleOutput, false,
                                 result.differences);
                progress("wrote index " + n +
                         (result.differences.size() == before ? ", read back unchanged"
                                                              : ", read back with differences"));
            } else if (action == SiteAction::Pull) {
                result.pulled[index] = link.Read(index);
                progress("read index " + n);
            } else {
                CompareSiteIndex(box, index, link.Read(index), id.singleOutput, loopCompared,
                                 result.differences);
                loopCompared = true;
                progress("compared index " + n);
            }
            // Reached only when the index is finished; one whose read or write threw is not
            // listed.
            result.indicesDone.push_back(index);
        }
        // Covers a push whose values read back differently as well as a diff.
        if (!result.differences.empty()) result.status = kExitDifferent;
        link.Close();
    } catch (const SiteBoxError& e) {
        // A SiteBoxError brings its own exit status, while other standard exceptions count as a
        // port failure. Indices, differences and pulled values gathered before the throw stay in
        // the result.
        result.status = e.Code();
        result.error = e.what();
    } catch (const std::exception& e) {
        result.status = kExitPort;
        result.error = e.what();
    }
    return result;
}

}  // namespace trevok::cli
