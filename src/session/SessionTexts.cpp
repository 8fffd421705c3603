/*
 * Builds the sentences a user reads when a connect, a wait or an operation fails. Each function
 * only joins its arguments with fixed wording, and an empty reason is either left out or replaced
 * by a general text.
 */
#include "session/SessionTexts.h"

#include "device/DeviceSeams.h"
#include "device/LineLoss.h"
#include "device/WriteProgress.h"

namespace trevok {

std::string CannotOpenMessage(const std::string& port, const std::string& why) {
    // Without a reason the colon goes too: "cannot open port COM3".
    return "cannot open port " + port + (why.empty() ? "" : ": " + why);
}

std::string NoAnswerMessage(const std::string& what) {
    return "the box did not answer the " + what + " within " + std::to_string(kReplyTimeoutMs) +
           " ms";
}

std::string LostLineMessage(const std::string& port, const std::string& why) {
    return "lost the line to the box on " + port + ": " + (why.empty() ? LostLineText() : why);
}

std::string RefusedMessage(const std::string& what, const std::string& port, TRefusal refusal) {
    // RefusalText knows no port name, so NoPort is worded here: "cannot read: port COM3 is not
    // open".
    return "cannot " + what + ": " +
           (refusal == TRefusal::NoPort ? "port " + port + " is not open" : RefusalText(refusal));
}

std::string OperationFailureMessage(const TOperationResult& r, const std::string& port,
                                    const std::string& lastSent, const TWriteAccount* account) {
    std::string message;
    switch (r.Kind) {
        case TResultKind::Done:
        // Different counts as a run that went through, so like Done it gives an empty text, even
        // when an account was passed.
        case TResultKind::Different: return {};
        case TResultKind::TimedOut:
            message = "the box did not answer in time while trying to " + r.Activity +
                      " (no reply within " + std::to_string(kReplyTimeoutMs) + " ms to " +
                      lastSent + ")";
            break;
        case TResultKind::LineFailed: message = LostLineMessage(port, r.Reason); break;
        case TResultKind::FileFailed:
            // The activity is compared letter by letter, so this wording must stay the same as the
            // one the operation puts into its result. Other file failures show their reason alone.
            message = r.Activity == "keep a safety copy"
                          ? "cannot keep a safety copy of index " + std::to_string(r.Index) +
                                ", so it was not overwritten: " + r.Reason
                          : r.Reason;
            break;
        case TResultKind::Interrupted:
            message = "cannot " + r.Activity + ": another operation cut into it";
            break;
        case TResultKind::BadReply:
            message = "the box's reply did not answer the request while trying to " + r.Activity +
                      " (" + r.Reason + ")";
            break;
    }
    // A given account takes the place of r.Reached, even if its text is empty. The ending then
    // reads, for example, "; not touched: indices 4, 5".
    const std::string done = account     ? AccountText(*account)
                             : r.Reached ? WriteReachedText(*r.Reached)
                                         : std::string();
    if (!done.empty()) message += "; " + done;
    return message;
}

}  // namespace trevok
