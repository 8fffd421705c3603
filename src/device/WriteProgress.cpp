/*
 * Turns the step at which a write ended into a count of values sent and due, by walking the shared
 * step table, and puts the result into one line of text.
 */
#include "device/WriteProgress.h"

#include "device/SequenceSteps.h"

namespace trevok {

TWriteReached WriteReachedAt(int index, std::int32_t step, bool singleOutput) {
    TWriteReached r;
    r.Index = index;
    for (const TWriteStep& w : kWriteSteps) {
        const bool skipped = singleOutput && w.step > kSingleOutputWriteSkipFrom &&
                             w.step < kSingleOutputWriteSkipTo;
        if (skipped) continue;
        // Strictly below: the step reached is not itself counted, and a step that IsWriteStep()
        // rejects leaves everything unsent.
        const bool sent = IsWriteStep(step) && w.step < step;
        if (!w.field) {
            r.HoldOffSent = sent;
            continue;
        }
        ++r.ValuesTotal;
        if (sent) ++r.ValuesSent;
    }
    return r;
}

std::string WriteReachedText(const TWriteReached& r) {
    return "index " + std::to_string(r.Index) + ": " + std::to_string(r.ValuesSent) + " of " +
           std::to_string(r.ValuesTotal) + " values written, hold off " +
           (r.HoldOffSent ? "sent" : "not sent");
}

}  // namespace trevok
