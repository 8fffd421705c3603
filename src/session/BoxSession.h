#pragma once
// One connection to a box, assembled in one place for the window, trevok-cli and every box of a
// site: the port behind the traffic tap, the device link, the operations runner, and the wait
// for the identification that a connect starts.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "device/DeviceLink.h"
#include "device/DeviceSeams.h"
#include "device/Result.h"
#include "device/TraceComPort.h"
#include "operations/OperationRunner.h"
#include "setting/AlignSetting.h"

namespace trevok {

// What the session runs on. The port and the timer are listened to for as long as the session
// lives.
struct TSessionLine {
    INotifyingComPort& port;
    IPause& pause;
    INotifyingReplyTimer& timer;
    // The caller's event loop, for Connect, RunToEnd and WaitForReply. Without one (the window)
    // the session is driven by the line's events alone, and an error inside them goes on to
    // the port's or timer's guard; with one it ends the wait as the line's failure.
    IEventWait* wait = nullptr;
};

// What the owner hears beyond what the link reports itself.
struct TSessionHooks {
    // Every answer to the identification of a connect (output mode, then model).
    std::function<void(const TBoxIdentity&)> identified;
    // The open line went away: told once per loss, before the link closes it and reports (its
    // report may be a modal box), with the platform's text.
    std::function<void(const std::string& platformText)> lineLost;
    // After the link has handled a loss report.
    std::function<void()> afterLineLost;
};

// A connect or a wait that did not get as far as it should; text is the one text for it.
struct TSessionError {
    enum class TKind { CannotOpen, NoAnswer, LineLost, Refused };
    TKind kind = TKind::CannotOpen;
    std::string text;
};

template <class T>
using TSessionResult = TResult<T, TSessionError>;

class TBoxSession {
public:
    // The port name comes from connection.SelectedPortName() when the line opens.
    TBoxSession(TAlignSetting& setting, const TSessionLine& line, ISequencerView& view,
                IControlStates& controls, IConnectionView& connection);
    ~TBoxSession();
    TBoxSession(const TBoxSession&) = delete;
    TBoxSession& operator=(const TBoxSession&) = delete;

    TDeviceLink& Link() { return link_; }
    // The port as the link sees it: every frame sent and received passes here.
    TTraceComPort& Traffic() { return trace_; }
    TOperationRunner& Runner() { return runner_; }
    IPause& Pause() { return pause_; }

    void SetHooks(TSessionHooks hooks) { hooks_ = std::move(hooks); }
    // How a received frame runs its step (the window's private event); directly by default.
    void SetFrameReceivedDispatcher(std::function<void()> dispatch) {
        dispatch_ = std::move(dispatch);
    }

    // The connect button: opens or closes the line; an open that fails throws PortError with
    // the platform's text and changes nothing.
    void Toggle();
    // Opens the line and waits until the box has said what it is. Fails with CannotOpen,
    // NoAnswer (nothing for kReplyTimeoutMs), LineLost.
    [[nodiscard]] TSessionResult<TBoxIdentity> Connect();
    // Runs the operation to its end and returns its result, whatever its kind. Fails with
    // Refused (what: "read", "write", ... for the text), LineLost when the line failed outside
    // the operation.
    [[nodiscard]] TSessionResult<TOperationResult> RunToEnd(std::unique_ptr<TBoxOperation> op,
                                                            const std::string& what);
    // Waits for the next reply of the box after a command sent outside an operation (the
    // profile commands). Fails with NoAnswer ("the box did not answer the WHAT"), LineLost.
    [[nodiscard]] TSessionResult<void> WaitForReply(const std::string& what);
    // Closes the line when open; may throw PortError.
    void Close();

    // Ends the running wait as a failure of the line (the first one is kept).
    void NoteFailure(const std::string& why);
    // Why the line failed since it was opened: a lost line, an error inside its events.
    const std::optional<std::string>& Failure() const { return failure_; }
    const std::optional<TBoxIdentity>& Identity() const { return identity_; }
    // The port the line was opened on.
    const std::string& PortName() const { return portName_; }

    // The line's events; the session listens to the port and timer it was given.
    void OnBytes();
    void OnReplyTimeout();
    void OnLineLost(const std::string& platformText);

private:
    template <class F>
    void Handle(F&& event);
    void Forget();
    bool Wait(int idleMs);
    void Wake();
    [[nodiscard]] TSessionError LostLine() const;

    INotifyingComPort& port_;
    INotifyingReplyTimer& timer_;
    IPause& pause_;
    IEventWait* wait_;
    IConnectionView& connection_;
    TTraceComPort trace_;
    TDeviceLink link_;
    TOperationRunner runner_;
    TSessionHooks hooks_;
    std::function<void()> dispatch_;
    std::string portName_;
    std::optional<TBoxIdentity> identity_;
    // Kept here, not on the waiter's stack: an operation the wait gave up on may still end.
    std::optional<TOperationResult> result_;
    std::optional<std::string> failure_;
    int replies_ = 0;
};

}  // namespace trevok
