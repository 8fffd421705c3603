/*
 * Runs one box operation at a time over the device link and reports its single result. Start lets
 * the operation begin; the link's outcomes then come in through OnOutcome and are handed to it
 * until it calls Finish, after which Complete restores the link and tells the caller. Calls into
 * the operation go through Enter, and outcomes that arrive during such a call are queued, so the
 * operation is never re-entered or destroyed while its own code is running.
 */
#include "operations/OperationRunner.h"

#include <utility>

namespace trevok {

std::string RefusalText(TRefusal refusal) {
    switch (refusal) {
        case TRefusal::NoPort: return "no port is open";
        case TRefusal::Identifying: return "the box has not answered the identification yet";
        case TRefusal::Busy: break;
    }
    return "another operation is running";
}

TOperationRunner::TOperationRunner(TDeviceLink& link, TAlignSetting& setting)
    : link_(link), setting_(setting) {
    // The handler captures this, so the destructor has to take it off the link again.
    link_.SetOutcomeHandler([this](const TOperationOutcome& o) { OnOutcome(o); });
}

TOperationRunner::~TOperationRunner() { link_.SetOutcomeHandler(nullptr); }

std::optional<TRefusal> TOperationRunner::Start(std::unique_ptr<TBoxOperation> op,
                                                ResultHandler done, ProgressHandler progress) {
    // On a refusal op is destroyed and neither handler is called. The link can be busy without op_
    // being set, when a transfer was started on it directly.
    if (op_) return TRefusal::Busy;
    if (!link_.IsOpen()) return TRefusal::NoPort;
    if (link_.OperationRunning()) return TRefusal::Busy;
    if (link_.IdentificationPending()) return TRefusal::Identifying;
    op_ = std::move(op);
    done_ = std::move(done);
    progress_ = std::move(progress);
    indexBefore_ = setting_.IndexLetter;
    result_.reset();
    notes_.clear();
    // Live moves are held before the operation's first frame and let go in Complete. An operation
    // that finishes within Begin has its result delivered before Start returns.
    link_.HoldLive(true);
    Enter([this] { op_->Begin(*this); });
    return std::nullopt;
}

void TOperationRunner::AddOutcomeListener(OutcomeListener listener) {
    listeners_.push_back(std::move(listener));
}

bool TOperationRunner::SingleOutput() const { return link_.State().SingleOutputModel; }

void TOperationRunner::StartTransfer(int index, void (TDeviceLink::*start)()) {
    // Operations count indices from 1, the link from 0.
    link_.SelectIndex(index - 1);
    awaiting_ = true;
    // An outcome reported while the transfer starts lands in the queue, as the operation is still
    // inside Enter. A grown queue therefore means the link has already reported.
    const std::size_t queuedBefore = queued_.size();
    try {
        (link_.*start)();
    } catch (const PortError&) {
        // The link has reported the transfer as failed already; that outcome is queued.
    }
    // A link that did not start it (the port closed meanwhile) reports nothing: say so here,
    // or the operation would wait for good.
    if (!link_.OperationRunning() && queued_.size() == queuedBefore) {
        TOperationOutcome o;
        o.Operation = start == &TDeviceLink::Write   ? TOperation::Write
                      : start == &TDeviceLink::Reset ? TOperation::Reset
                                                     : TOperation::Read;
        o.Kind = TOutcomeKind::LineFailed;
        o.Index = index;
        o.Message = "the port is not open";
        o.Values = SnapshotValues(setting_);
        o.StepReached = link_.Step();
        queued_.push_back(o);
    }
}

void TOperationRunner::StartRead(int index) { StartTransfer(index, &TDeviceLink::Read); }
void TOperationRunner::StartCheckedRead(int index) {
    StartTransfer(index, &TDeviceLink::StartCheckedRead);
}
void TOperationRunner::StartWrite(int index) { StartTransfer(index, &TDeviceLink::Write); }
void TOperationRunner::StartReset(int index) { StartTransfer(index, &TDeviceLink::Reset); }

void TOperationRunner::SelectIndex(int index) { link_.SelectIndex(index - 1); }

void TOperationRunner::SendLive(Field f) { link_.SendLive(f); }

void TOperationRunner::Progress(const TOperationProgress& progress) {
    if (progress_) progress_(progress);
}

void TOperationRunner::Finish(TOperationResult result) {
    if (!result_) result_ = std::move(result);  // the first end counts
}

template <class Call>
void TOperationRunner::Enter(Call call) {
    // While this is set, OnOutcome only queues. It is cleared before Complete and the queue are
    // dealt with, so that the outcomes below are really delivered.
    inside_ = true;
    try {
        call();
    } catch (const std::exception& e) {
        // Whatever escaped the operation ends it; the caller hears why.
        TOperationResult r;
        r.Kind = TResultKind::LineFailed;
        r.Reason = e.what();
        Finish(std::move(r));
    }
    inside_ = false;
    if (result_) Complete();
    // Each outcome is taken off the queue before it is handled, because handling it may enter the
    // operation again and work through the same queue.
    while (!queued_.empty()) {
        const TOperationOutcome o = queued_.front();
        queued_.pop_front();
        OnOutcome(o);
    }
}

void TOperationRunner::OnOutcome(const TOperationOutcome& outcome) {
    if (inside_) {
        queued_.push_back(outcome);
        return;
    }
    // Tells an outcome the operation waits for from one of a transfer started elsewhere. The flag
    // is cleared before the operation is called, since the operation may start its next transfer
    // there and set it again.
    const bool byOperation = awaiting_;
    awaiting_ = false;
    if (byOperation) notes_.insert(notes_.end(), outcome.Notes.begin(), outcome.Notes.end());
    if (byOperation && op_) Enter([this, &outcome] { op_->OnOutcome(*this, outcome); });
    // Listeners hear of every outcome, the operation's or not, and only after the operation has
    // dealt with it; by then the operation may have ended and its caller been told.
    for (const OutcomeListener& l : listeners_) l(outcome, byOperation);
}

void TOperationRunner::Complete() {
    TOperationResult result = std::move(*result_);
    result_.reset();
    // Notes collected from all the operation's transfers go ahead of those it put in the result
    // itself.
    result.Notes.insert(result.Notes.begin(), notes_.begin(), notes_.end());
    notes_.clear();
    // The operation has returned to the runner: it may go now.
    op_.reset();
    // The handler is moved out and the members cleared first, so that it can start the next
    // operation from within its call without that one's handlers being wiped.
    ResultHandler done = std::move(done_);
    done_ = nullptr;
    progress_ = nullptr;
    // The caller's selection, as before (the frames' templates only; nothing is sent).
    link_.SelectIndex(indexBefore_ - 'A');
    link_.HoldLive(false);
    if (done) done(result);
}

}  // namespace trevok
