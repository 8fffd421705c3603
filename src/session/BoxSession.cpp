/*
 * Joins port, timer, link and operation runner, and turns their events into answers that a caller
 * can wait for. The event handlers store what happened in identity_, result_, failure_ or replies_
 * and then wake the loop; Connect, RunToEnd and WaitForReply sleep in that loop and look at those
 * fields again after each wake. The first failure is kept until the next opening clears it, and
 * while it stands, Connect's and WaitForReply's kind of wait ends at once.
 */
#include "session/BoxSession.h"

#include <stdexcept>

#include "device/LineLoss.h"
#include "session/SessionTexts.h"

namespace trevok {

TBoxSession::TBoxSession(TAlignSetting& setting, const TSessionLine& line, ISequencerView& view,
                         IControlStates& controls, IConnectionView& connection)
    : port_(line.port),
      timer_(line.timer),
      pause_(line.pause),
      wait_(line.wait),
      connection_(connection),
      trace_(line.port, TTraceComPort::Sink()),
      link_(setting, trace_, line.pause, line.timer, view, controls, connection),
      runner_(link_, setting) {
    // dispatch_ is looked up for each frame, so it can be set after construction. The reply is
    // counted after the dispatch, so with the direct default a woken waiter finds the step already
    // run.
    link_.SetFrameReceivedDispatcher([this] {
        if (dispatch_)
            dispatch_();
        else
            link_.RunSequenceStep();
        ++replies_;
        Wake();
    });
    link_.SetIdentityHandler([this](const TBoxIdentity& id) {
        identity_ = id;
        if (hooks_.identified) hooks_.identified(id);
        Wake();
    });
    port_.SetReceivedHandler([this] { OnBytes(); });
    port_.SetLostHandler([this](const std::string& text) { OnLineLost(text); });
    timer_.SetTimeoutHandler([this] { OnReplyTimeout(); });
}

// The handlers hold this session's address, while the port and timer belong to the caller and may
// outlive it.
TBoxSession::~TBoxSession() {
    port_.SetReceivedHandler({});
    port_.SetLostHandler({});
    timer_.SetTimeoutHandler({});
}

template <class F>
void TBoxSession::Handle(F&& event) {
    if (!wait_) {
        event();
        return;
    }
    try {
        event();
    } catch (const std::exception& e) {
        NoteFailure(e.what());
    }
}

void TBoxSession::OnBytes() {
    Handle([this] { link_.OnBytes(); });
}

void TBoxSession::OnReplyTimeout() {
    Handle([this] { link_.OnReplyTimeout(); });
}

void TBoxSession::OnLineLost(const std::string& platformText) {
    // Noted before the link is told, so the reason is already there when the link's reports reach
    // anyone who asks for it.
    if (!failure_) failure_ = platformText.empty() ? LostLineText() : platformText;
    // The platform may tell one loss more than once; only an open line is lost.
    if (link_.IsOpen() && hooks_.lineLost) hooks_.lineLost(platformText);
    link_.PortLost(platformText);  // reports a running operation as failed
    if (hooks_.afterLineLost) hooks_.afterLineLost();
    Wake();
}

void TBoxSession::NoteFailure(const std::string& why) {
    if (!failure_) failure_ = why;
    Wake();
}

// replies_ is left alone, as WaitForReply only compares it with its value at the start.
void TBoxSession::Forget() {
    identity_.reset();
    failure_.reset();
    result_.reset();
}

bool TBoxSession::Wait(int idleMs) {
    if (!wait_) throw std::logic_error("this box session has no event loop to wait in");
    return wait_->Wait(idleMs);
}

void TBoxSession::Wake() {
    if (wait_) wait_->Wake();
}

TSessionError TBoxSession::LostLine() const {
    return {TSessionError::TKind::LineLost,
            LostLineMessage(portName_, failure_.value_or(std::string()))};
}

void TBoxSession::Toggle() {
    // Only an opening forgets; after a closing the last identity and failure can still be read.
    if (!link_.IsOpen()) Forget();
    link_.Toggle();
}

TSessionResult<TBoxIdentity> TBoxSession::Connect() {
    using TKind = TSessionError::TKind;
    Forget();
    portName_ = connection_.SelectedPortName();
    try {
        link_.Open();
    } catch (const std::exception& e) {  // the port seam throws PortError with the platform's text
        return TSessionError{TKind::CannotOpen, CannotOpenMessage(portName_, e.what())};
    }
    // Open can also return without an exception and without an open line, so the state is checked
    // separately.
    if (!link_.IsOpen()) return TSessionError{TKind::CannotOpen, CannotOpenMessage(portName_, "")};
    // The window waits for these answers without a time-out; a command must not hang.
    bool expired = false;
    // The time limit applies to each wait anew: after the output mode has been answered, the model
    // query gets the full kReplyTimeoutMs again.
    while (!(identity_ && identity_->Complete()) && !failure_ && !expired)
        expired = Wait(kReplyTimeoutMs);
    if (failure_) return LostLine();
    if (!identity_ || !identity_->Complete())
        return TSessionError{
            // An identity that is present but incomplete means the first answer came and the model
            // is what is lacking.
            TKind::NoAnswer,
            NoAnswerMessage(identity_ ? "model query" : "output resolution query")};
    return *identity_;
}

TSessionResult<TOperationResult> TBoxSession::RunToEnd(std::unique_ptr<TBoxOperation> op,
                                                       const std::string& what) {
    // Cleared before Start, because the handler may run before Start returns and its result must
    // not be wiped.
    result_.reset();
    const std::optional<TRefusal> refused =
        runner_.Start(std::move(op), [this](const TOperationResult& r) {
            result_ = r;
            Wake();
        });
    if (refused)
        return TSessionError{TSessionError::TKind::Refused,
                             RefusedMessage(what, portName_, *refused)};
    while (!result_ && !failure_) Wait(0);
    // The result goes before the failure: when a lost line ends the operation, both are set, and
    // the caller gets the operation's own account of it.
    if (!result_) return LostLine();
    return *result_;
}

TSessionResult<void> TBoxSession::WaitForReply(const std::string& what) {
    // Only replies counted after this point end the wait.
    const int before = replies_;
    bool expired = false;
    while (replies_ == before && !failure_ && !expired) expired = Wait(kReplyTimeoutMs);
    if (failure_) return LostLine();
    if (replies_ == before)
        return TSessionError{TSessionError::TKind::NoAnswer, NoAnswerMessage(what)};
    return {};
}

void TBoxSession::Close() {
    if (link_.IsOpen()) link_.Close();
}

}  // namespace trevok
