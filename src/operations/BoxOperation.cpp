/*
 * Supplies the shared parts of an operation's result: filling in its headline, turning a
 * transfer's outcome into a result kind, and gathering files and written indices from the records.
 */
#include "operations/BoxOperation.h"

namespace trevok {

std::vector<std::string> TOperationResult::FilesKept() const {
    std::vector<std::string> files;
    // Safety copies come first, in record order, then FilesWritten. A record's File is left out,
    // since it may be a file that was only restored from.
    for (const TIndexRecord& r : Indices)
        if (!r.SafetyCopy.empty()) files.push_back(r.SafetyCopy);
    files.insert(files.end(), FilesWritten.begin(), FilesWritten.end());
    return files;
}

std::vector<int> TOperationResult::IndicesWritten() const {
    std::vector<int> indices;
    for (const TIndexRecord& r : Indices)
        if (r.Written) indices.push_back(r.Index);
    return indices;
}

TOperationResult MakeResult(TResultKind kind, std::string activity, int index,
                            const TFieldValues& values, std::string reason) {
    TOperationResult r;
    r.Kind = kind;
    r.Activity = std::move(activity);
    r.Index = index;
    r.Reason = std::move(reason);
    r.Values = values;
    return r;
}

TResultKind ResultKindOf(TOutcomeKind kind) {
    switch (kind) {
        case TOutcomeKind::Done: return TResultKind::Done;
        case TOutcomeKind::TimedOut: return TResultKind::TimedOut;
        case TOutcomeKind::LineFailed: return TResultKind::LineFailed;
        case TOutcomeKind::BadReply: return TResultKind::BadReply;
        // Superseded leaves the switch for the Interrupted below it, as would a value outside the
        // enumeration.
        case TOutcomeKind::Superseded: break;
    }
    return TResultKind::Interrupted;
}

}  // namespace trevok
