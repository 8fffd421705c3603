/*
 * Turns the end of a box operation into what the command line reports: an exit status with a
 * message, and a JSON account of what a write did. The message text and the list of indices not
 * read back come from helpers; the functions here keep no state and depend on no order of calls.
 */
#include "cli/OperationFailure.h"

#include "cli/CliSession.h"
#include "cli/ValueReport.h"
#include "session/SessionTexts.h"

namespace trevok::cli {

TOperationFailure DescribeFailure(const TOperationResult& r, const std::string& port,
                                  const std::string& lastSent, const TWriteAccount* account) {
    // Success is tested first; a failure that is neither a time-out nor a file error falls through
    // to the port status.
    const int code = r.Succeeded()                       ? kExitDone
                     : r.Kind == TResultKind::TimedOut   ? kExitTimeout
                     : r.Kind == TResultKind::FileFailed ? kExitFile
                                                         : kExitPort;
    return {code, OperationFailureMessage(r, port, lastSent, account)};
}

int SessionExitCode(const TSessionError& e) {
    return e.kind == TSessionError::TKind::NoAnswer ? kExitTimeout : kExitPort;
}

TJsonValue AccountObject(const TWriteAccount& a, const std::vector<std::string>& filesKept) {
    TJsonValue j = TJsonValue::Object();
    j.Set("indicesWritten", JsonIntegers(a.written));
    // "filesKept" is present even when empty, unlike the members added further down. The list is
    // filled before j gets its next member, so the reference need not survive j growing.
    TJsonValue& files = j.Set("filesKept", TJsonValue::Array());
    for (const std::string& f : filesKept) files.Push(TJsonValue::String(f));
    if (a.partly) {
        // An index broken off after 30 of 80 values shows valuesWritten 30 and values 80.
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
