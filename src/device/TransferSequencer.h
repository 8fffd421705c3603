#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "device/BoxIdentification.h"
#include "device/DeviceSeams.h"
#include "device/LinkState.h"
#include "device/Outcome.h"
#include "device/SequenceSteps.h"
#include "setting/AlignSetting.h"

namespace trevok {

struct TStepFixture;

// The reply-driven step machine: every reply of the box runs one step, which stores
// the reply (reading), sends the next frame and advances the step. It is the one owner
// of the step; the connection and real-time mode ask it to move.
class TTransferSequencer {
public:
    using OutcomeHandler = std::function<void(const TOperationOutcome&)>;
    using IdentityHandler = std::function<void(const TBoxIdentity&)>;

    static constexpr int kFramePauseMs = 30;
    static constexpr int kEndPauseMs = 500;

    TTransferSequencer(TAlignSetting& setting, TLinkState& link, IComPort& port, IPause& pause,
                       IReplyTimer& timer, ISequencerView& view,
                       TBoxIdentification& identification);

    // How a complete reply reaches RunSequenceStep; by default directly.
    void SetFrameReceivedDispatcher(std::function<void()> dispatch);
    // Told once per read, write or reset how it ended, after the sequencer has done its
    // own part (panel, timer, message), so the handler may start the next operation.
    void SetOutcomeHandler(OutcomeHandler handler) { outcomeHandler_ = std::move(handler); }
    // Told at the output-mode answer and at the model answer of each identification.
    void SetIdentityHandler(IdentityHandler handler) { identityHandler_ = std::move(handler); }

    std::int32_t Step() const { return step_; }
    // A read, write or reset has started and not yet been reported.
    bool OperationRunning() const { return running_.has_value(); }
    // The box has not yet answered the identification of the connect. Read, write, reset and
    // the profile commands do nothing meanwhile: their replies would be taken for its answers,
    // and its answers for values.
    bool IdentificationPending() const { return identity_.has_value(); }

    void OnBytes();
    void RunSequenceStep();
    void Read();
    // The same read, but a reply that does not answer its request (not 12 bytes, other
    // command letters, no digits where the value goes) is noted and asked again once; a second
    // such reply ends the read as BadReply. For the box operations beyond the classic Read.
    void StartCheckedRead();
    void Write();
    void Reset();
    void LoadProfile();  // profile load
    void SaveProfile();  // profile save
    void OnReplyTimeout();
    void SelectIndex(int tag);
    void SelectProfileIndex(int tag);

    // Replies from now on run no step (real-time sends).
    void EnterIdleStep() { step_ = kIdleStep; }
    // Writes the output-mode query (no pause) and waits for its reply.
    void StartIdentification();
    // The line closed: no answer to the identification is waited for any more.
    void EndIdentification() { identity_.reset(); }
    // Writes one frame, then pauses 30 ms. Throws PortError when the write fails.
    void SendFrame(const TCommandFrame& frame);
    // Ends a running read or write at once: wait panel hidden, no time-out to come.
    void Abandon();
    // The running read, write or reset (if any) ended because the line failed: reports it.
    void ReportLineFailed(const std::string& message);

private:
    friend struct TStepFixture;

    void StartRead(bool checked);
    void RunReadStep(std::int32_t step);
    // A checked read's reply that does not answer the read of step: asks again once and
    // returns true when the step must not run.
    bool RejectReply(std::int32_t step);
    void RunWriteStep(std::int32_t step);
    void RunIdentificationStep(std::int32_t step);
    void EndOfOperation();
    // Starts a read, write or reset: the buffers are cleared, then body sets it going. The
    // operation it cuts into is reported superseded once body is done, and a frame body cannot
    // write ends this one at once.
    void Start(TOperation op, const std::function<void()>& body);
    // The running operation's outcome, marked as reported; nothing if none is running.
    std::optional<TOperationOutcome> TakeOutcome(TOutcomeKind kind,
                                                 const std::string& message = {});
    void Deliver(const std::optional<TOperationOutcome>& outcome);
    void Report(TOutcomeKind kind, const std::string& message = {});

    TAlignSetting& setting_;
    TLinkState& link_;
    IComPort& port_;
    IPause& pause_;
    IReplyTimer& timer_;
    ISequencerView& view_;
    TBoxIdentification& identification_;
    std::function<void()> dispatch_;
    OutcomeHandler outcomeHandler_;
    IdentityHandler identityHandler_;

    std::int32_t step_ = 0;
    bool timeoutMessageShown_ = false;
    // The operation whose outcome is still to be reported, and the index it addresses.
    std::optional<TOperation> running_;
    int runningIndex_ = 1;
    bool checked_ = false;
    bool askedAgain_ = false;  // the current step's request was sent a second time
    std::size_t replySize_ = 0;
    std::vector<std::string> notes_;
    // The identification under way, until its model answer has been reported.
    std::optional<TBoxIdentity> identity_;
};

}  // namespace trevok
