#pragma once
// What a box operation is, what it reports and what it may do. An operation is one object:
// started once by TOperationRunner, driven by the device link's outcomes, ending exactly once
// with one TOperationResult.
#include <optional>
#include <string>
#include <vector>

#include "device/Outcome.h"
#include "device/WriteProgress.h"
#include "setting/FieldDifferences.h"
#include "setting/FieldValues.h"

namespace trevok {

class TAlignSetting;

enum class TResultKind {
    Done,         // all of it, and whatever was compared was equal
    Different,    // all of it, but a comparison found values that differ
    TimedOut,     // the box stopped answering
    LineFailed,   // a frame could not be written, or the line went away
    FileFailed,   // a file could not be written; nothing more went to the box after that
    Interrupted,  // a read, write or reset started elsewhere cut into it
    BadReply,     // a checked read's reply did not answer its request, twice
};

// What happened to one memory index, in the order the operation got to it.
struct TIndexRecord {
    int Index = 0;
    std::string SafetyCopy;  // the copy kept before the index was overwritten
    std::string File;        // the backup file written, or the file restored from
    bool Read = false;       // read in full
    bool Written = false;    // written in full (a reset writes the default values)
    bool Compared = false;   // compared: Differences is complete
    std::vector<TFieldDifference> Differences;  // expected: the caller's or file's value
};

struct TOperationResult {
    TResultKind Kind = TResultKind::Done;
    // What it was doing when it ended: "read", "write", "reset", "read back", "read the index
    // for its safety copy", "keep a safety copy", "write the backup file".
    std::string Activity;
    int Index = 0;       // the index it worked on last
    std::string Reason;  // LineFailed: what the line said (may be empty); FileFailed: the error
    // A write or reset that ended part-way: how far it got.
    std::optional<TWriteReached> Reached;
    // The box's values as last seen: read, written or read back.
    TFieldValues Values{};
    std::vector<TIndexRecord> Indices;
    std::vector<std::string> FilesWritten;  // backup files and BOX.TXT, in order
    // Replies of checked reads that did not answer their request and were asked again.
    std::vector<std::string> Notes;

    [[nodiscard]] bool Succeeded() const {
        return Kind == TResultKind::Done || Kind == TResultKind::Different;
    }
    // Every file the operation left behind: safety copies, backup files.
    [[nodiscard]] std::vector<std::string> FilesKept() const;
    [[nodiscard]] std::vector<int> IndicesWritten() const;
};

// "index 3 of 10": where a longer operation is.
struct TOperationProgress {
    int Index = 0;
    int Position = 1;  // 1 to Count
    int Count = 1;
    std::string Activity;
};

// What an operation may do while it runs; the runner provides it.
class IOperationDriver {
public:
    virtual ~IOperationDriver() = default;
    virtual TAlignSetting& Setting() = 0;
    // The box drives TV1 only: the other outputs are neither read nor written.
    [[nodiscard]] virtual bool SingleOutput() const = 0;
    // Select the index and start the link's own read, write (of the setting's values as they
    // are when each frame goes) or reset. Their outcome comes back through OnOutcome, also when
    // the first frame cannot be written.
    virtual void StartRead(int index) = 0;
    // A read whose replies are checked against their requests (asked again once; see
    // TTransferSequencer::StartCheckedRead). For what the tool adds beyond the classic Read.
    virtual void StartCheckedRead(int index) = 0;
    virtual void StartWrite(int index) = 0;
    virtual void StartReset(int index) = 0;
    // Points the link's frames, real-time moves included, at the index without sending
    // anything; the caller's selection comes back when the operation ends.
    virtual void SelectIndex(int index) = 0;
    // Sends f's value as a bar move in Real Time mode does, to the operation's index, whatever
    // the caller's Real Time mode; the caller's own real-time path is quiet while it runs.
    virtual void SendLive(Field f) = 0;
    virtual void Progress(const TOperationProgress& progress) = 0;
    // Ends the operation; the runner tells its caller once the operation has returned.
    virtual void Finish(TOperationResult result) = 0;
};

class TBoxOperation {
public:
    virtual ~TBoxOperation() = default;
    // Starts the operation: the first transfer, or Finish.
    virtual void Begin(IOperationDriver& driver) = 0;
    // How a transfer this operation started ended.
    virtual void OnOutcome(IOperationDriver& driver, const TOperationOutcome& outcome) = 0;
};

// Where safety copies go and which port names them.
struct TSafetyCopyPlace {
    std::string Folder;
    std::string Port;
};

// A result with its headline filled in; the records are the caller's to add.
[[nodiscard]] TOperationResult MakeResult(TResultKind kind, std::string activity, int index,
                                          const TFieldValues& values, std::string reason = {});

// The result kind an outcome that did not end Done stands for.
[[nodiscard]] TResultKind ResultKindOf(TOutcomeKind kind);

}  // namespace trevok
