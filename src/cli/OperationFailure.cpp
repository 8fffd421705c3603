#include "cli/OperationFailure.h"

#include <algorithm>

#include "cli/CliSession.h"
#include "cli/ValueReport.h"
#include "device/DeviceSeams.h"
#include "device/LineLoss.h"
#include "device/WriteProgress.h"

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
        case TResultKind::LineFailed:
            f.message = "lost the line to the box on " + port + ": " +
                        (r.Reason.empty() ? LostLineText() : r.Reason);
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
    const std::string done = account     ? AccountText(*account)
                             : r.Reached ? WriteReachedText(*r.Reached)
                                         : std::string();
    if (!done.empty()) f.message += "; " + done;
    return f;
}

namespace {

std::string Indices(const std::vector<int>& indices) {
    std::string s = indices.size() == 1 ? "index " : "indices ";
    for (std::size_t i = 0; i < indices.size(); ++i)
        s += (i ? ", " : "") + std::to_string(indices[i]);
    return s;
}

bool Has(const std::vector<int>& v, int i) { return std::find(v.begin(), v.end(), i) != v.end(); }

std::vector<int> NotReadBack(const TWriteAccount& a) {
    std::vector<int> indices;
    for (const int i : a.written)
        if (!Has(a.readBack, i)) indices.push_back(i);
    return indices;
}

}  // namespace

TWriteAccount AccountWrites(const std::vector<int>& planned,
                            const std::vector<TIndexRecord>& records,
                            const std::optional<TWriteReached>& partly) {
    TWriteAccount a;
    for (const TIndexRecord& r : records) {
        if (!r.Written || Has(a.written, r.Index)) continue;
        a.written.push_back(r.Index);
        if (r.Read) a.readBack.push_back(r.Index);
    }
    if (partly && !Has(a.written, partly->Index)) a.partly = partly;
    for (const int i : planned)
        if (!Has(a.written, i) && !(a.partly && a.partly->Index == i) && !Has(a.untouched, i))
            a.untouched.push_back(i);
    return a;
}

std::string AccountText(const TWriteAccount& a) {
    const std::vector<int> notReadBack = NotReadBack(a);
    std::vector<std::string> parts;
    if (!a.readBack.empty()) parts.push_back("written and read back: " + Indices(a.readBack));
    if (!notReadBack.empty()) parts.push_back("written, not read back: " + Indices(notReadBack));
    if (a.partly) parts.push_back(WriteReachedText(*a.partly));
    if (!a.untouched.empty()) parts.push_back("not touched: " + Indices(a.untouched));
    std::string text;
    for (const std::string& p : parts) text += (text.empty() ? "" : "; ") + p;
    return text;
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
