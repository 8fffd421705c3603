#include "cli/OperationFailure.h"

#include <algorithm>

#include "cli/CliSession.h"
#include "cli/ValueReport.h"
#include "device/DeviceSeams.h"
#include "device/WriteProgress.h"
#include "session/SessionTexts.h"

namespace trevok::cli {

TOperationFailure DescribeFailure(const TOperationResult& r, const std::string& port,
                                  const std::string& lastSent, const TWriteAccount* account) {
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
        case TResultKind::LineFailed: f.message = LostLineMessage(port, r.Reason); break;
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
    const std::string done = account     ? AccountText(*account)
                             : r.Reached ? WriteReachedText(*r.Reached)
                                         : std::string();
    if (!done.empty()) f.message += "; " + done;
    return f;
}

int SessionExitCode(const TSessionError& e) {
    return e.Kind() == TSessionError::TKind::NoAnswer ? kExitTimeout : kExitPort;
}

TJsonValue AccountObject(const TWriteAccount& a, const std::vector<std::string>& filesKept) {
    TJsonValue j = TJsonValue::Object();
    j.Set("indicesWritten", JsonIntegers(a.written));
    TJsonValue& files = j.Set("filesKept", TJsonValue::Array());
    for (const std::string& f : filesKept) files.Push(TJsonValue::String(f));
    if (a.partly) {
        TJsonValue& partly = j.Set("partlyWritten", TJsonValue::Object());
        partly.Set("index", TJsonValue::Integer(a.partly->Index));
        partly.Set("valuesWritten", TJsonValue::Integer(a.partly->ValuesSent));
        partly.Set("values", TJsonValue::Integer(a.partly->ValuesTotal));
        partly.Set("holdOffSent", TJsonValue::Bool(a.partly->HoldOffSent));
    }
    // Like partlyWritten, these appear only when there is something to say.
    if (const std::vector<int> notReadBack = NotReadBack(a); !notReadBack.empty())
        j.Set("notReadBack", JsonIntegers(notReadBack));
    if (!a.untouched.empty()) j.Set("notTouched", JsonIntegers(a.untouched));
    return j;
}

}  // namespace trevok::cli
