/*
 * Keeps one box connected for a site run and translates the session's failures into the site's own
 * error type. Open names the port and connects, Run then carries out one operation after another
 * on the same session, and Close or the destructor ends it. The session, the line and the view
 * live together in TImpl and are built before a port is known.
 */
#include "cli/SiteBoxLink.h"

#include "cli/ConsoleView.h"
#include "cli/OperationFailure.h"
#include "device/FrameDescription.h"
#include "device/qt/QtLine.h"
#include "session/BoxSession.h"

namespace trevok::cli {

namespace {

site::TSiteBoxError BoxError(const TSessionError& e) {
    return {e.Kind() == TSessionError::TKind::NoAnswer ? site::TSiteKind::NoAnswer
                                                       : site::TSiteKind::PortFailed,
            e.what()};
}

}  // namespace

// The order of the members matters: the session is built from the setting, the line and the view,
// so it comes last and is destroyed first. The guard names the session before it exists, but only
// inside a callback that runs later.
struct TSiteBoxLink::TImpl {
    // An exception a slot caught ends the wait as a failure of the box.
    TSlotGuard guard{[this](const std::string& m) { session.NoteFailure(m); }};
    TQtLine line{guard};
    TAlignSetting setting;
    TConsoleView view{"", false, stderr};
    TBoxSession session{setting, {line.port, line.pause, line.timer, &line.wait}, view, view, view};

    explicit TImpl(TTraceComPort::Sink trace) { session.Traffic().SetSink(std::move(trace)); }
};

TSiteBoxLink::TSiteBoxLink(std::function<void(const std::string&)> trace)
    : impl_(std::make_unique<TImpl>(std::move(trace))) {}

TSiteBoxLink::~TSiteBoxLink() {
    // An exception leaving a destructor would end the program, so one from closing the port stops
    // here.
    try {
        Close();
    } catch (const std::exception&) {
        // Closing is best effort.
    }
}

TBoxIdentity TSiteBoxLink::Open(const std::string& port) {
    TImpl& m = *impl_;
    // The view answers SelectedPortName with this port, so it is set before Connect. No progress
    // bar is drawn, as several boxes may run at once.
    m.view = TConsoleView(port, false, stderr);
    try {
        return m.session.Connect();
    } catch (const TSessionError& e) {
        throw BoxError(e);
    }
}

TOperationResult TSiteBoxLink::Run(std::unique_ptr<TBoxOperation> op) {
    TImpl& m = *impl_;
    TOperationResult r;
    try {
        r = m.session.RunToEnd(std::move(op), "run the box operation");
    } catch (const TSessionError& e) {
        throw BoxError(e);
    }
    if (!r.Succeeded()) {
        // How far a write got is the site run's to say, with the other indices.
        const TWriteAccount none;
        const std::string message =
            DescribeFailure(r, m.session.PortName(),
                            DescribeCommand(m.session.Traffic().LastSent()), &none)
                .message;
        const site::TSiteKind kind = r.Kind == TResultKind::TimedOut ? site::TSiteKind::NoAnswer
                                     : r.Kind == TResultKind::FileFailed
                                         ? site::TSiteKind::FileFailed
                                         : site::TSiteKind::PortFailed;
        // The result travels with the error, so the caller can still see what the operation did
        // before it failed.
        throw site::TSiteBoxError(kind, message, r);
    }
    return r;
}

void TSiteBoxLink::Close() { impl_->session.Close(); }

}  // namespace trevok::cli
