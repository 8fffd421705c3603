#pragma once
// What a site run does to one box: check, push, pull or diff, on a connection of its own.
// Shared by trevok-cli's site commands and the window's site panel; each box runs on a thread
// of its own, so one box that fails or hangs holds up no other.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cli/OperationFailure.h"
#include "device/Outcome.h"
#include "files/SiteFile.h"
#include "setting/FieldDifferences.h"
#include "setting/FieldValues.h"

namespace trevok::cli {

enum class SiteAction { Check, Push, Pull, Diff };

struct TSiteDifference {
    int index = 0;      // 0: the box itself (model, resolution) or its loop
    std::string field;  // "TLY1", "LR", "model", "outputResolution"
    std::int64_t site = 0, box = 0;
};

struct TSiteBoxOutcome {
    int status = 0;     // exit status of this box
    std::string error;  // why it stopped, when it did
    std::optional<TBoxIdentity> identity;
    bool identityMatches = false;
    std::vector<int> indicesDone;  // written and read back, or read
    // Push: what became of each index, also when the box stopped part-way.
    std::optional<TWriteAccount> account;
    std::vector<std::string> filesKept;  // safety copies
    std::vector<TSiteDifference> differences;
    std::map<int, TFieldValues> pulled;
};

// Empty, or why the boxes' ports cannot all be run at once (two names of one device would race
// on one line).
std::string SitePortProblem(const std::vector<const TSiteBox*>& boxes);

// The indices a run touches: the ones given, or those the site holds for the box.
std::vector<int> SiteRunIndices(const TSiteBox& box, const std::vector<int>& given);

// "model" and "outputResolution" lines when the box is not what the site says.
std::vector<TSiteDifference> IdentityDifferences(const TSiteBox& box, const TBoxIdentity& id);

// The differences a verify of an index found, as the site names them: one per corner or warp
// field, and the loop (index 0) unless loopCompared says it was already.
void AddSiteDifferences(int index, const std::vector<TFieldDifference>& found, bool loopCompared,
                        std::vector<TSiteDifference>& out);

// "index 3 TLY1: site 0, box 5"; "loop LR: ..."; "model: site 100, box 105".
std::string SiteDifferenceText(const TSiteDifference& d);

// Runs action on the box; progress gets one line for each step done, as it is done; trace, when
// set, one line for each frame sent and each reply.
TSiteBoxOutcome RunSiteBox(SiteAction action, const TSiteBox& box, const std::vector<int>& indices,
                           bool backupFirst,
                           const std::function<void(const std::string&)>& progress,
                           const std::function<void(const std::string&)>& trace = {});

}  // namespace trevok::cli
