#include "session/SessionTexts.h"

#include "device/DeviceSeams.h"
#include "device/LineLoss.h"

namespace trevok {

std::string CannotOpenMessage(const std::string& port, const std::string& why) {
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
    return "cannot " + what + ": " +
           (refusal == TRefusal::NoPort ? "port " + port + " is not open" : RefusalText(refusal));
}

}  // namespace trevok
