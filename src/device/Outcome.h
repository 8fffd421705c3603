#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "device/OutputResolutions.h"
#include "setting/Field.h"
#include "setting/FieldValues.h"

namespace trevok {

// The operations of the transfer sequencer that end in an outcome.
enum class TOperation { Read, Write, Reset };

enum class TOutcomeKind {
    Done,        // the end step ran
    TimedOut,    // no reply within the reply time-out
    LineFailed,  // a frame could not be written, or the line went away
    Superseded,  // a new read, write or reset cut into it
    BadReply,    // a checked read got a reply that did not answer its request, twice
};

// TFieldValues: setting/FieldValues.h

// How one read, write or reset ended, reported once per operation. What happens on the line
// after the report (a late reply carrying a timed-out read on) is not reported again.
struct TOperationOutcome {
    TOperation Operation = TOperation::Read;
    TOutcomeKind Kind = TOutcomeKind::Done;
    int Index = 1;          // the memory index (1 to 10) selected when it started
    std::string Message;    // LineFailed: what the line said (may be empty)
    TFieldValues Values{};  // the 22 values the setting held when it was reported
    // The sequencer's step when it was reported: how far a write or reset had got
    // (WriteReachedAt in device/WriteProgress.h).
    std::int32_t StepReached = 0;
    // A checked read: each reply that did not answer its request and was asked again.
    std::vector<std::string> Notes;
};

// What the box answered to the identification queries of one connect, reported once per
// answer: first with the output mode, then complete with the model.
struct TBoxIdentity {
    std::optional<std::int32_t> OutputMode;  // the number the box answered
    TResolution Resolution{};                // what the tool applied for it
    std::optional<std::int32_t> Model;
    bool SingleOutput = false;

    bool Complete() const { return Model.has_value(); }
};

}  // namespace trevok
