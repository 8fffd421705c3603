#include "site/qt/SiteBoxLink.h"

#include "device/BoxConnection.h"
#include "device/FrameDescription.h"
#include "device/qt/QtLine.h"
#include "session/BoxSession.h"
#include "session/SessionTexts.h"

namespace trevok::site {

namespace {

TSiteBoxError BoxError(const TSessionError& e) {
    return {e.kind == TSessionError::TKind::NoAnswer ? TSiteKind::NoAnswer : TSiteKind::PortFailed,
            e.text, std::nullopt};
}

// A box of a site has no window: progress and errors reach the run through the session's
// results, so the link's view only names the port.
class TUnseenView final : public ISequencerView, public IControlStates, public IConnectionView {
public:
    void ShowStatusPanel() override { panelVisible_ = true; }
    void HideStatusPanel() override { panelVisible_ = false; }
    bool IsStatusPanelVisible() const override { return panelVisible_; }
    void SetProgressMin(int) override {}
    void SetProgressMax(int) override {}
    void SetProgressPosition(int) override {}
    void ShowTimeoutMessage() override {}
    void SetEnabled(std::string_view, bool) override {}
    std::string SelectedPortName() const override { return port; }
    void ShowConnectButton(bool) override {}
    void ShowError(const std::string&) override {}

    std::string port;

private:
    bool panelVisible_ = false;
};

}  // namespace

struct TSiteBoxLink::TImpl {
    // An exception a slot caught ends the wait as a failure of the box.
    TSlotGuard guard{[this](const std::string& m) { session.NoteFailure(m); }};
    TQtLine line{guard};
    TAlignSetting setting;
    TUnseenView view;
    TBoxSession session{setting, {line.port, line.pause, line.timer, &line.wait}, view, view, view};

    explicit TImpl(TTraceComPort::Sink trace) { session.Traffic().SetSink(std::move(trace)); }
};

TSiteBoxLink::TSiteBoxLink(std::function<void(const std::string&)> trace)
    : impl_(std::make_unique<TImpl>(std::move(trace))) {}

TSiteBoxLink::~TSiteBoxLink() {
    try {
        Close();
    } catch (const std::exception&) {
        // Closing is best effort.
    }
}

TSiteBoxResult<TBoxIdentity> TSiteBoxLink::Open(const std::string& port) {
    TImpl& m = *impl_;
    m.view.port = port;
    TSessionResult<TBoxIdentity> connected = m.session.Connect();
    if (!connected) return BoxError(connected.Error());
    return *std::move(connected);
}

TSiteBoxResult<TOperationResult> TSiteBoxLink::Run(std::unique_ptr<TBoxOperation> op) {
    TImpl& m = *impl_;
    TSessionResult<TOperationResult> ran =
        m.session.RunToEnd(std::move(op), "run the box operation");
    if (!ran) return BoxError(ran.Error());
    const TOperationResult r = *std::move(ran);
    if (!r.Succeeded()) {
        // How far a write got is the site run's to say, with the other indices.
        const TWriteAccount none;
        const std::string message = OperationFailureMessage(
            r, m.session.PortName(), DescribeCommand(m.session.Traffic().LastSent()), &none);
        const TSiteKind kind = r.Kind == TResultKind::TimedOut     ? TSiteKind::NoAnswer
                               : r.Kind == TResultKind::FileFailed ? TSiteKind::FileFailed
                                                                   : TSiteKind::PortFailed;
        return TSiteBoxError{kind, message, r};
    }
    return r;
}

void TSiteBoxLink::Close() { impl_->session.Close(); }

}  // namespace trevok::site
