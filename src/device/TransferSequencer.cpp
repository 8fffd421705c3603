#include "device/TransferSequencer.h"

#include <algorithm>

#include "device/FieldFrames.h"
#include "device/FrameDescription.h"

namespace trevok {

namespace {

// Keeps a flag set for the length of a scope, also when it is left by an exception.
class TFlagScope {
public:
    explicit TFlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~TFlagScope() { flag_ = false; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    bool& flag_;
};

}  // namespace

TTransferSequencer::TTransferSequencer(TAlignSetting& setting, TLinkState& link, IComPort& port,
                                       IPause& pause, IReplyTimer& timer, ISequencerView& view,
                                       TBoxIdentification& identification)
    : setting_(setting),
      link_(link),
      port_(port),
      pause_(pause),
      timer_(timer),
      view_(view),
      identification_(identification) {}

void TTransferSequencer::SetFrameReceivedDispatcher(std::function<void()> dispatch) {
    dispatch_ = std::move(dispatch);
}

void TTransferSequencer::SendFrame(const TCommandFrame& frame) {
    port_.Write(frame);
    pause_.SleepMs(kFramePauseMs);
}

void TTransferSequencer::OnBytes() {
    const std::size_t waiting = port_.BytesWaiting();
    if (waiting < kFrameSize) return;  // the rest of the reply is still on its way
    // Everything waiting is consumed at once, up to the buffer's size; only the first reply counts.
    const std::size_t got =
        port_.Read(link_.ReplyBuffer.data(), std::min(waiting, link_.ReplyBuffer.size()));
    if (got < kFrameSize) return;
    replySize_ = got;
    timer_.Stop();
    // A late reply answered while the time-out message is up carries on without a time-out,
    // or the message would come back for every frame that follows.
    if (view_.IsStatusPanelVisible() && !timeoutMessageShown_) timer_.Start();
    if (dispatch_)
        dispatch_();
    else
        RunSequenceStep();
}

void TTransferSequencer::RunSequenceStep() {
    const std::int32_t step = step_;
    link_.ReplyValue = ParseReplyValue(link_.ReplyBuffer.data(), step);
    view_.SetProgressPosition(step);
    try {
        if (IsReadStep(step))
            RunReadStep(step);
        else if (IsWriteStep(step))
            RunWriteStep(step);
        else if (step == kOutputModeStep || step == kModelStep)
            RunIdentificationStep(step);
    } catch (const PortError& e) {
        if (IsReadStep(step) || IsWriteStep(step)) {
            Abandon();
            ReportLineFailed(e.what());
        }
        throw;
    }
}

bool TTransferSequencer::RejectReply(std::int32_t step) {
    const std::uint8_t* r = link_.ReplyBuffer.data();
    const TCommandFrame& asked = ReadFrameFor(link_.Frames, FieldAt(step));
    const bool corner = IsCornerReadStep(step);
    bool answers = replySize_ == kFrameSize && r[10] == '\r' && r[11] == '\n' &&
                   std::equal(asked.begin(), asked.begin() + 6, r);
    for (int i = corner ? 6 : 7; i <= 9 && answers; ++i) answers = r[i] >= '0' && r[i] <= '9';
    if (answers) {
        askedAgain_ = false;
        return false;
    }
    const std::string what = "index " + std::to_string(runningIndex_) + " " +
                             std::string(FieldName(FieldAt(step))) + ": the reply \"" +
                             EscapeBytes(r, std::min(replySize_, link_.ReplyBuffer.size())) +
                             "\" does not answer " + FrameText(asked);
    if (askedAgain_) {
        Abandon();
        Report(TOutcomeKind::BadReply, what + ", a second time");
        return true;
    }
    notes_.push_back(what + "; asked again");
    askedAgain_ = true;
    SendFrame(asked);
    return true;
}

void TTransferSequencer::RunReadStep(std::int32_t step) {
    if (checked_ && RejectReply(step)) return;
    // The bar's range clamps the value; its change handling runs as for the user.
    setting_.SetValue(FieldAt(step), link_.ReplyValue);
    if (step == kLastReadStep) {
        EndOfOperation();
        return;
    }
    const std::int32_t next = step == kSingleOutputReadSkipFrom && link_.SingleOutputModel
                                  ? kSingleOutputReadSkipTo
                                  : step + 1;
    SendFrame(ReadFrameFor(link_.Frames, FieldAt(next)));
    step_ = next;
}

void TTransferSequencer::RunWriteStep(std::int32_t step) {
    if (step == kLastWriteStep) {
        EndOfOperation();
        return;
    }
    const auto* entry = std::find_if(std::begin(kWriteSteps), std::end(kWriteSteps),
                                     [step](const TWriteStep& w) { return w.step == step; });
    if (entry == std::end(kWriteSteps)) return;  // a skipped number: nothing to do
    TFrameTemplates& t = link_.Frames;
    // Each value is taken when its step runs, so a bar moved during the write goes out as it is
    // now.
    SendFrame(entry->field ? WriteFrameFor(t, *entry->field, setting_.GetValue(*entry->field))
                           : t.HoldOffFrame);
    step_ = (step == kSingleOutputWriteSkipFrom && link_.SingleOutputModel)
                ? kSingleOutputWriteSkipTo
                : entry->next;
}

void TTransferSequencer::RunIdentificationStep(std::int32_t step) {
    const std::int32_t number = link_.ReplyValue;
    if (step == kModelStep) {
        identification_.ApplyModel(number);
        // Later replies in this step apply their number again, but the box has answered.
        if (identity_) {
            TBoxIdentity answered = *identity_;
            identity_.reset();
            answered.Model = number;
            answered.SingleOutput = link_.SingleOutputModel;
            if (identityHandler_) identityHandler_(answered);
        }
        return;
    }
    identification_.ApplyOutputMode(number);
    // Lowered maxima may have sent real-time frames that set the idle step; the model
    // query goes on regardless. Their replies are already waiting and would be read in
    // one go with the model reply, which only the first of them would count; drop them.
    if (step_ != kOutputModeStep) port_.ClearBuffers();
    step_ = kModelStep;
    SendFrame(link_.Frames.ModelQueryFrame);
    if (identity_) {
        identity_->OutputMode = number;
        identity_->Resolution = ResolutionForNumber(number);
        if (identityHandler_) identityHandler_(*identity_);
    }
}

void TTransferSequencer::StartIdentification() {
    port_.Write(link_.Frames.OutputModeQueryFrame);
    step_ = kOutputModeStep;
    identity_ = TBoxIdentity{};
}

void TTransferSequencer::EndOfOperation() {
    pause_.SleepMs(kEndPauseMs);
    view_.HideStatusPanel();
    timer_.Stop();
    Report(TOutcomeKind::Done);
}

void TTransferSequencer::Abandon() {
    timer_.Stop();
    view_.HideStatusPanel();
}

std::optional<TOperationOutcome> TTransferSequencer::TakeOutcome(TOutcomeKind kind,
                                                                 const std::string& message) {
    if (!running_) return std::nullopt;
    TOperationOutcome o{*running_, kind, runningIndex_, message, {}, step_, std::move(notes_)};
    for (Field f : kAllFields)
        o.Values[static_cast<std::size_t>(ToIndex(f))] = setting_.GetValue(f);
    running_.reset();
    notes_.clear();
    return o;
}

void TTransferSequencer::Deliver(const std::optional<TOperationOutcome>& outcome) {
    if (outcome && outcomeHandler_) outcomeHandler_(*outcome);
}

void TTransferSequencer::Report(TOutcomeKind kind, const std::string& message) {
    Deliver(TakeOutcome(kind, message));
}

void TTransferSequencer::ReportLineFailed(const std::string& message) {
    Report(TOutcomeKind::LineFailed, message);
}

void TTransferSequencer::Start(TOperation op, const std::function<void()>& body) {
    port_.ClearBuffers();
    // The operation cut into is over now; it is told once this one is on its way.
    const std::optional<TOperationOutcome> superseded = TakeOutcome(TOutcomeKind::Superseded);
    running_ = op;
    runningIndex_ = setting_.IndexLetter - 'A' + 1;
    checked_ = false;
    askedAgain_ = false;
    notes_.clear();
    try {
        body();
    } catch (const PortError& e) {
        // The first frame could not be written: this operation (and one it cut into) is over
        // and must not time out later.
        Abandon();
        Deliver(superseded);
        ReportLineFailed(e.what());
        throw;
    }
    Deliver(superseded);
}

void TTransferSequencer::Read() { StartRead(false); }

void TTransferSequencer::StartCheckedRead() { StartRead(true); }

void TTransferSequencer::StartRead(bool checked) {
    if (!port_.IsOpen() || IdentificationPending()) return;
    Start(TOperation::Read, [this, checked] {
        checked_ = checked;
        step_ = kFirstReadStep;
        view_.SetProgressMin(kFirstReadStep);
        view_.SetProgressPosition(kFirstReadStep);
        view_.SetProgressMax(kReadProgressMax);
        view_.ShowStatusPanel();
        timer_.Start();
        link_.Frames.StartCornerReads();
        port_.Write(ReadFrameFor(link_.Frames, FieldAt(kFirstReadStep)));
    });
}

void TTransferSequencer::Write() {
    if (!port_.IsOpen() || IdentificationPending()) return;
    Start(TOperation::Write, [this] {
        step_ = kFirstWriteStep;
        view_.ShowStatusPanel();
        timer_.Start();
        port_.Write(link_.Frames.HoldOnFrame);
        view_.SetProgressPosition(kFirstWriteStep);
        view_.SetProgressMax(kWriteProgressMax);
        view_.SetProgressMin(kFirstWriteStep);
    });
}

void TTransferSequencer::Reset() {
    // Refused whole: values reset here but never sent would show what the box does not hold.
    if (port_.IsOpen() && IdentificationPending()) return;
    setting_.ResetValues();
    if (!port_.IsOpen()) return;
    Start(TOperation::Reset, [this] {
        step_ = kFirstWriteStep;
        port_.Write(link_.Frames.HoldOnFrame);
        view_.SetProgressPosition(kFirstWriteStep);
        view_.SetProgressMax(kResetProgressMax);
        view_.SetProgressMin(kFirstWriteStep);
        timer_.Start();
        view_.ShowStatusPanel();
    });
}

void TTransferSequencer::LoadProfile() {
    if (!port_.IsOpen() || IdentificationPending()) return;
    port_.ClearBuffers();
    step_ = kIdleStep;
    port_.Write(link_.Frames.Profile('L'));
}

void TTransferSequencer::SaveProfile() {
    if (!port_.IsOpen() || IdentificationPending()) return;
    port_.ClearBuffers();
    step_ = kIdleStep;
    port_.Write(link_.Frames.Profile('X'));
}

void TTransferSequencer::OnReplyTimeout() {
    // Only a running time-out reports; the reply timer repeats until stopped, so it reads
    // active when it fires.
    if (!timer_.IsActive()) return;
    timer_.Stop();
    // Taken before the message: a late reply may carry the operation to its end meanwhile,
    // which must not report it a second time.
    const std::optional<TOperationOutcome> timedOut = TakeOutcome(TOutcomeKind::TimedOut);
    {
        TFlagScope shown(timeoutMessageShown_);
        view_.ShowTimeoutMessage();  // modal; a late reply may run its step meanwhile
    }
    view_.HideStatusPanel();
    Deliver(timedOut);
}

void TTransferSequencer::SelectIndex(int tag) {
    if (tag < 0 || tag >= kMemoryIndexCount) return;
    setting_.SelectIndexByTag(tag);
    link_.Frames.SelectIndex(setting_.IndexLetter);
}

void TTransferSequencer::SelectProfileIndex(int tag) {
    if (tag < 0 || tag > 4) return;
    setting_.SelectProfileByTag(tag);
    link_.Frames.SelectProfile(setting_.ProfileSlot);
}

}  // namespace trevok
