#include "device/TransferSequencer.h"

#include <algorithm>
#include <optional>

namespace trevok {

namespace {

constexpr std::int32_t kReadFirst = 0;
constexpr std::int32_t kReadLast = 21;
constexpr std::int32_t kLastCornerRead = 15;
constexpr std::int32_t kWriteFirst = 100;
constexpr std::int32_t kWriteLast = 130;
constexpr std::int32_t kIdentifyOutputMode = 300;
constexpr std::int32_t kIdentifyModel = 301;

bool IsReadStep(std::int32_t s) { return s >= kReadFirst && s <= kReadLast; }
bool IsWriteStep(std::int32_t s) { return s >= kWriteFirst && s <= kWriteLast; }

// One write step: the field whose value goes out (none for the hold-off frame) and the step after
// it.
struct TWriteStep {
    std::int32_t step;
    std::optional<Field> field;
    std::int32_t next;
};

// The step numbers skip 104, 106, 110, 112, 116, 118 and 122; the progress bar jumps there.
constexpr TWriteStep kWriteSteps[] = {
    {100, Field::TLX1, 101}, {101, Field::TLY1, 102},  {102, Field::TRX1, 103},
    {103, Field::TRY1, 105}, {105, Field::TLX2, 107},  {107, Field::TLY2, 108},
    {108, Field::TRX2, 109}, {109, Field::TRY2, 111},  {111, Field::TLX3, 113},
    {113, Field::TLY3, 114}, {114, Field::TRX3, 115},  {115, Field::TRY3, 117},
    {117, Field::TLX4, 119}, {119, Field::TLY4, 120},  {120, Field::TRX4, 121},
    {121, Field::TRY4, 123}, {123, Field::WRH, 124},   {124, Field::WRV, 125},
    {125, Field::WPH, 126},  {126, std::nullopt, 127}, {127, Field::WPV, 128},
    {128, Field::LR, 129},   {129, Field::LT, 130},
};
constexpr std::int32_t kSingleOutputSkipFrom = 103;
constexpr std::int32_t kSingleOutputSkipTo = 123;

// Patches the template that carries field f with its current value.
const TCommandFrame& WriteFrame(TFrameTemplates& t, Field f, std::int32_t v) {
    if (IsCorner(f)) return t.CornerWrite(CornerLetter(f), OutputLetter(OutputOf(f)), v);
    switch (f) {
        case Field::WRH: return t.WarpWrite('H', 'R', v);
        case Field::WRV: return t.WarpWrite('V', 'R', v);
        case Field::WPH: return t.WarpWrite('H', 'P', v);
        case Field::WPV: return t.WarpWrite('V', 'P', v);
        case Field::LR: return t.LoopWrite('R', v);
        default: return t.LoopWrite('T', v);
    }
}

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

void TTransferSequencer::ComPort1RxChar() {
    const std::size_t waiting = port_.BytesWaiting();
    if (waiting < kFrameSize) return;  // the rest of the reply is still on its way
    // Everything waiting is consumed at once, up to the buffer's size; only the first reply counts.
    const std::size_t got =
        port_.Read(link_.ReplyBuffer.data(), std::min(waiting, link_.ReplyBuffer.size()));
    if (got < kFrameSize) return;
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
    const std::int32_t step = link_.SequenceStep;
    link_.ReplyValue = ParseReplyValue(link_.ReplyBuffer.data(), step);
    view_.SetProgressPosition(step);
    try {
        if (IsReadStep(step))
            RunReadStep(step);
        else if (IsWriteStep(step))
            RunWriteStep(step);
        else if (step == kIdentifyOutputMode || step == kIdentifyModel)
            RunIdentificationStep(step);
    } catch (const PortError&) {
        if (IsReadStep(step) || IsWriteStep(step)) Abandon();
        throw;
    }
}

void TTransferSequencer::RunReadStep(std::int32_t step) {
    // The bar's range clamps the value; its change handling runs as for the user.
    setting_.SetValue(FieldAt(step), link_.ReplyValue);
    TFrameTemplates& t = link_.Frames;
    const bool skipOtherOutputs = step == 3 && link_.SingleOutputModel;
    if (step < kLastCornerRead && !skipOtherOutputs) {
        const Field next = FieldAt(step + 1);
        SendFrame(t.CornerRead(CornerLetter(next), OutputLetter(OutputOf(next))));
        link_.SequenceStep = step + 1;
        return;
    }
    switch (step) {
        case 3:
        case kLastCornerRead:
            SendFrame(t.WarpRead('H', 'R', true));
            link_.SequenceStep = 16;
            break;
        case 16:
            SendFrame(t.WarpRead('V', 'R', false));
            link_.SequenceStep = 17;
            break;
        case 17:
            SendFrame(t.WarpRead('H', 'P', false));
            link_.SequenceStep = 18;
            break;
        case 18:
            SendFrame(t.WarpRead('V', 'P', false));
            link_.SequenceStep = 19;
            break;
        case 19:
            SendFrame(t.LoopRead('R'));
            link_.SequenceStep = 20;
            break;
        case 20:
            SendFrame(t.LoopRead('T'));
            link_.SequenceStep = 21;
            break;
        default: EndOfOperation(); break;
    }
}

void TTransferSequencer::RunWriteStep(std::int32_t step) {
    if (step == kWriteLast) {
        EndOfOperation();
        return;
    }
    const auto* entry = std::find_if(std::begin(kWriteSteps), std::end(kWriteSteps),
                                     [step](const TWriteStep& w) { return w.step == step; });
    if (entry == std::end(kWriteSteps)) return;  // a skipped number: nothing to do
    TFrameTemplates& t = link_.Frames;
    // Each value is taken when its step runs, so a bar moved during the write goes out as it is
    // now.
    SendFrame(entry->field ? WriteFrame(t, *entry->field, setting_.GetValue(*entry->field))
                           : t.HoldOffFrame);
    link_.SequenceStep = (step == kSingleOutputSkipFrom && link_.SingleOutputModel)
                             ? kSingleOutputSkipTo
                             : entry->next;
}

void TTransferSequencer::RunIdentificationStep(std::int32_t step) {
    if (step == kIdentifyModel) {
        identification_.ApplyModel(link_.ReplyValue);
        return;
    }
    identification_.ApplyOutputMode(link_.ReplyValue);
    // Lowered maxima may have sent real-time frames that set the idle step; the model
    // query goes on regardless. Their replies are already waiting and would be read in
    // one go with the model reply, which only the first of them would count; drop them.
    if (link_.SequenceStep != kIdentifyOutputMode) port_.ClearBuffers();
    link_.SequenceStep = kIdentifyModel;
    SendFrame(link_.Frames.ModelQueryFrame);
}

void TTransferSequencer::EndOfOperation() {
    pause_.SleepMs(kEndPauseMs);
    view_.HideStatusPanel();
    timer_.Stop();
}

void TTransferSequencer::Abandon() {
    timer_.Stop();
    view_.HideStatusPanel();
}

void TTransferSequencer::ReadBtnClick() {
    if (!port_.IsOpen()) return;
    port_.ClearBuffers();
    link_.SequenceStep = kReadFirst;
    view_.SetProgressMin(0);
    view_.SetProgressPosition(0);
    view_.SetProgressMax(kReadProgressMax);
    view_.ShowStatusPanel();
    timer_.Start();
    TFrameTemplates& t = link_.Frames;
    t.StartCornerReads();
    WriteStarterFrame(t.CornerRead('X', 'A'));
}

// The first frame of a read, write or reset, without a pause. If it cannot be written, the
// operation (and one it cut into) is over: it must not time out later.
void TTransferSequencer::WriteStarterFrame(const TCommandFrame& frame) {
    try {
        port_.Write(frame);
    } catch (const PortError&) {
        Abandon();
        throw;
    }
}

void TTransferSequencer::WriteBtnClick() {
    if (!port_.IsOpen()) return;
    port_.ClearBuffers();
    link_.SequenceStep = kWriteFirst;
    view_.ShowStatusPanel();
    timer_.Start();
    WriteStarterFrame(link_.Frames.HoldOnFrame);
    view_.SetProgressPosition(kWriteFirst);
    view_.SetProgressMax(kWriteProgressMax);
    view_.SetProgressMin(kWriteFirst);
}

void TTransferSequencer::ResetBtnClick() {
    setting_.ResetValues();
    if (!port_.IsOpen()) return;
    port_.ClearBuffers();
    link_.SequenceStep = kWriteFirst;
    WriteStarterFrame(link_.Frames.HoldOnFrame);
    view_.SetProgressPosition(kWriteFirst);
    view_.SetProgressMax(kResetProgressMax);
    view_.SetProgressMin(kWriteFirst);
    timer_.Start();
    view_.ShowStatusPanel();
}

void TTransferSequencer::TntButton5Click() {
    if (!port_.IsOpen()) return;
    port_.ClearBuffers();
    link_.SequenceStep = TLinkState::kIdleStep;
    port_.Write(link_.Frames.Profile('L'));
}

void TTransferSequencer::TntButton6Click() {
    if (!port_.IsOpen()) return;
    port_.ClearBuffers();
    link_.SequenceStep = TLinkState::kIdleStep;
    port_.Write(link_.Frames.Profile('X'));
}

void TTransferSequencer::Timer1Timer() {
    // Only a running time-out reports; the reply timer repeats until stopped, so it reads
    // active when it fires.
    if (!timer_.IsActive()) return;
    timer_.Stop();
    {
        TFlagScope shown(timeoutMessageShown_);
        view_.ShowTimeoutMessage();  // modal; a late reply may run its step meanwhile
    }
    view_.HideStatusPanel();
}

void TTransferSequencer::TntRadioButton1Click(int tag) {
    if (tag < 0 || tag > 9) return;
    setting_.SelectIndexByTag(tag);
    link_.Frames.SelectIndex(setting_.IndexLetter);
}

void TTransferSequencer::ProfileIndexClick(int tag) {
    if (tag < 0 || tag > 4) return;
    setting_.SelectProfileByTag(tag);
    link_.Frames.SelectProfile(setting_.ProfileSlot);
}

}  // namespace trevok
