#include "cli/OperationFailure.h"

#include "cli/CliSession.h"
#include "device/DeviceSeams.h"
#include "device/WriteProgress.h"

namespace trevok::cli {

TOperationFailure DescribeFailure(const TOperationResult& r, const std::string& port,
                                  const std::string& lastSent) {
    TOperationFailure f{kExitPort, {}};
    switch (r.Kind) {
        case TResultKind::Done:
        case TResultKind::Different: return {kExitDone, {}};
        case TResultKind::TimedOut:
            f.code = kExitTimeout;
            f.message = "the box did not answer in time while trying to " + r.Activity +
                        " (no reply within " + std::to_string(kReplyTimeoutMs) + " ms to " +
                        lastSent + ")";
            break;
        case TResultKind::LineFailed:
            f.message = "lost the line to the box on " + port + ": " +
                        (r.Reason.empty() ? "the line went away" : r.Reason);
            break;
        case TResultKind::FileFailed:
            f.code = kExitFile;
            f.message = r.Activity == "keep a safety copy"
                            ? "cannot keep a safety copy of index " + std::to_string(r.Index) +
                                  ", so it was not overwritten: " + r.Reason
                            : r.Reason;
            break;
        case TResultKind::Interrupted:
            f.message = "cannot " + r.Activity + ": another operation cut into it";
            break;
        case TResultKind::BadReply:
            f.message = "the box's reply did not answer the request while trying to " + r.Activity +
                        " (" + r.Reason + ")";
            break;
    }
    if (r.Reached) f.message += "; " + WriteReachedText(*r.Reached);
    return f;
}

}  // namespace trevok::cli
