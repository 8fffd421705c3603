#pragma once
// What a site run does to one box (check, push, pull or diff) on a link of its own, and what
// becomes of what it brought back. The command line and the window's site panel both run
// boxes through here, each box on a thread of its own (BoxThreads.h), so one box that fails
// or hangs holds up no other. How a box ended is a kind; each front end says it its own way.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/Outcome.h"
#include "device/Result.h"
#include "files/SiteFile.h"
#include "operations/BoxOperation.h"
#include "operations/WriteAccount.h"
#include "setting/FieldDifferences.h"
#include "setting/FieldValues.h"

namespace trevok::site {

enum class SiteAction { Check, Push, Pull, Diff };

// How the run of one box ended.
enum class TSiteKind {
    Done,        // all of it, and the box holds what the site says (or was read)
    Different,   // all of it, but fields differ from the site
    WrongBox,    // not the model or output resolution the site says: nothing was touched
    PortFailed,  // the port would not open, or the line went away
    NoAnswer,    // the box did not answer in time
    FileFailed,  // a safety copy could not be kept, so that index was not overwritten
};
// "done", "differs", ...: one word or two, for logs and messages.
[[nodiscard]] const char* SiteKindText(TSiteKind kind);

struct TSiteDifference {
    int index = 0;      // 0: the box itself (model, resolution) or its loop
    std::string field;  // "TLY1", "LR", "model", "outputResolution"
    std::int64_t site = 0, box = 0;
};

struct TSiteBoxOutcome {
    TSiteKind kind = TSiteKind::Done;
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

// Why a box could not go on.
struct TSiteBoxError {
    TSiteKind kind = TSiteKind::PortFailed;
    std::string text;
    // The operation's own result, when one had started and ended: what it did before it failed.
    std::optional<TOperationResult> result = std::nullopt;
};
template <class T>
using TSiteBoxResult = TResult<T, TSiteBoxError>;

// One box's connection, opened once for everything a run does to it. Used on one thread only.
class ISiteBoxLink {
public:
    virtual ~ISiteBoxLink() = default;
    // Opens the port and waits for the box to say what it is.
    virtual TSiteBoxResult<TBoxIdentity> Open(const std::string& port) = 0;
    // Runs the operation to its end; an error unless it succeeded (Different counts as
    // success: its differences are in the result).
    virtual TSiteBoxResult<TOperationResult> Run(std::unique_ptr<TBoxOperation> op) = 0;
    virtual void Close() = 0;
};

using TLineSink = std::function<void(const std::string&)>;
// Makes a box's link on the thread that will use it; trace, when set, gets one line for each
// frame sent and each reply.
using TSiteLinkFactory = std::function<std::unique_ptr<ISiteBoxLink>(TLineSink trace)>;

// Empty, or why the boxes' ports cannot all be run at once (two names of one device would race
// on one line).
[[nodiscard]] std::string SitePortProblem(const std::vector<const TSiteBox*>& boxes);

// The indices a run touches: the ones given, or those the site holds for the box.
[[nodiscard]] std::vector<int> SiteRunIndices(const TSiteBox& box, const std::vector<int>& given);

// "model" and "outputResolution" lines when the box is not what the site says.
[[nodiscard]] std::vector<TSiteDifference> IdentityDifferences(const TSiteBox& box,
                                                               const TBoxIdentity& id);

// The differences a verify of an index found, as the site names them: one per corner or warp
// field, and the loop (index 0) unless loopCompared says it was already.
void AddSiteDifferences(int index, const std::vector<TFieldDifference>& found, bool loopCompared,
                        std::vector<TSiteDifference>& out);

// "index 3 TLY1: site 0, box 5"; "loop LR: ..."; "model: site 100, box 105".
[[nodiscard]] std::string SiteDifferenceText(const TSiteDifference& d);
// Those of several, joined with "; ".
[[nodiscard]] std::string SiteDifferencesText(const std::vector<TSiteDifference>& differences);

// Runs action on the box through a link made by makeLink on the calling thread; progress gets
// one line for each step done, as it is done. Never throws for what the box or its line does.
[[nodiscard]] TSiteBoxOutcome RunSiteBox(SiteAction action, const TSiteBox& box,
                                         const std::vector<int>& indices, bool backupFirst,
                                         const TSiteLinkFactory& makeLink,
                                         const TLineSink& progress, const TLineSink& trace = {});

// Box name -> the indices read from it in full.
using TPulledValues = std::map<std::string, std::map<int, TFieldValues>>;

// Puts what the boxes gave into site: only the pulled indices of the pulled boxes change;
// every other value, and every member the program does not know, stays as it is.
void MergePulledValues(TSite& site, const TPulledValues& pulled);
// Merges and writes the site to path through the atomic writer; Create when it cannot,
// leaving the file as it was.
[[nodiscard]] TStatus SavePulledValues(const std::string& path, TSite& site,
                                       const TPulledValues& pulled);

}  // namespace trevok::site
