/*
 * Answers what the features ask by passing it on to the frame (menus, status line, identity,
 * traffic log) or to the form (values, index, link, runner). Both are held by reference and must
 * outlive this object. Start carries the most logic: it locks the form, gives the operation to the
 * runner, and leaves a callback that unlocks the form, records the result, tells the listeners and
 * then calls the caller's handler.
 */
#include "ui/frame/FrameFeatureHost.h"

#include "setting/AlignSetting.h"
#include "sim/PtyBoxServer.h"
#include "ui/classic/MainWindow.h"
#include "ui/features/CaptionKeys.h"  // checked here: the face hands the texts out
#include "ui/frame/MainFrame.h"

namespace trevok::ui {

TFrameFeatureHost::TFrameFeatureHost(TMainFrame& frame, TForm1& form)
    : frame_(frame), form_(form) {}

QString TFrameFeatureHost::Text(TExtraCaption id) const { return form_.Text(id); }

const TLanguage& TFrameFeatureHost::Language() const { return form_.Language(); }

QMenu& TFrameFeatureHost::Menu(TMenuPlace place) {
    switch (place) {
        case TMenuPlace::File: return frame_.FileMenu();
        case TMenuPlace::View: return frame_.ViewMenu();
        // Leaves the switch for the return below it, so the function returns a menu on every path.
        case TMenuPlace::Box: break;
    }
    return frame_.BoxMenu();
}

QWidget& TFrameFeatureHost::DialogParent() { return frame_; }

void TFrameFeatureHost::ShowMessage(const QString& text) { frame_.ShowMessage(text); }

void TFrameFeatureHost::ShowError(const QString& text) { form_.ErrorBox().Show(text); }

// Listeners stay for the life of this object, as nothing removes them; whatever a listener
// captures must still exist whenever StateChanged runs.
void TFrameFeatureHost::OnStateChange(std::function<void()> changed) {
    stateListeners_.push_back(std::move(changed));
}

void TFrameFeatureHost::StateChanged() {
    // A listener must not register another one from here, since growing the vector would
    // invalidate this loop.
    for (const auto& changed : stateListeners_) changed();
}

TFieldValues TFrameFeatureHost::Values() const { return SnapshotValues(form_.Setting()); }

void TFrameFeatureHost::PutBack(const TFieldValues& values, const QString& step) {
    // Taken before the values are overwritten, because the undo step needs the old ones.
    const TFieldValues before = Values();
    PutBackValues(form_.Setting(), values);
    form_.History().PushStep(before, step);
}

int TFrameFeatureHost::SelectedIndex() const { return form_.SelectedIndex(); }

void TFrameFeatureHost::SelectIndex(int index) { form_.SelectIndex(index); }

// Real Time locks Read, Write and Reset, and with them what would read or write the box.
bool TFrameFeatureHost::BoxReady() const { return PortOpen() && !running_ && !RealTimeOn(); }

bool TFrameFeatureHost::PortOpen() const { return form_.Link().IsOpen(); }

bool TFrameFeatureHost::RealTimeOn() const { return form_.RealTimeOn(); }

bool TFrameFeatureHost::ConnectTo(const QString& port) { return form_.ConnectTo(port); }

QString TFrameFeatureHost::ConnectedPort() const { return form_.ConnectedPort(); }

TBoxIdentity TFrameFeatureHost::Identity() const { return frame_.Identity(); }

std::string TFrameFeatureHost::SystemFilePath() const { return form_.Language().SystemFilePath(); }

camera::TWallFeed TFrameFeatureHost::EmulatedWall() const {
    camera::TWallFeed feed;
    sim::PtyBoxServer* box = form_.PortList().Simulator();
    // With no simulator the feed goes back as it was made, with neither live values nor raster
    // filled in.
    if (!box) return feed;
    // The lambda keeps a bare pointer, so it may be called only while the simulator exists. It
    // reads the box at each call, whereas the raster below is fixed at this moment.
    feed.live = [box] {
        return box->WithBox([](const sim::BoxEmulator& b) { return sim::LiveValues(b); });
    };
    feed.raster = {form_.Setting().MaxX, form_.Setting().MaxY};
    return feed;
}

TTrafficLog& TFrameFeatureHost::TrafficLog() { return frame_.TrafficLog(); }

QString TFrameFeatureHost::FailureText(const TOperationResult& r) const {
    QString why;
    switch (r.Kind) {
        case TResultKind::TimedOut: why = Text(TExtraCaption::ResultTimedOut); break;
        case TResultKind::Interrupted: why = Text(TExtraCaption::ResultInterrupted); break;
        case TResultKind::LineFailed:
            // A line failure with no reason of its own gets the general text; the kinds under
            // default show their reason as it is, even if empty.
            why = r.Reason.empty() ? Text(TExtraCaption::ResultLineFailed)
                                   : QString::fromStdString(r.Reason);
            break;
        default: why = QString::fromStdString(r.Reason); break;
    }
    return why;
}

TStartResult TFrameFeatureHost::Start(const QString& name, std::unique_ptr<TBoxOperation> op,
                                      ResultHandler done, const QString& undoStep) {
    // Checked before anything is locked or announced, so this refusal has nothing to take back.
    if (!PortOpen()) {
        ShowMessage(Text(TExtraCaption::NeedsPort).arg(name));
        return {TRefusal::NoPort};
    }
    // Taken before the operation can change the window's values; it becomes the undo step if the
    // caller named one.
    const TFieldValues before = Values();
    auto finished = [this, name, done = std::move(done), undoStep,
                     before](const TOperationResult& r) {
        // Cleared before StateChanged below, because the listeners ask BoxReady, which would still
        // say no.
        running_ = false;
        ++finished_;
        lastResult_ = r;
        form_.LockForOperation(false);
        form_.ShowOperationProgress({});
        // Pushed after a failure too, so values changed before it can still be undone.
        if (!undoStep.isEmpty()) form_.History().PushStep(before, undoStep);
        ShowMessage(
            r.Succeeded()
                ? Text(TExtraCaption::OperationDone).arg(name)
                : Text(TExtraCaption::OperationFailed).arg(name).arg(r.Index).arg(FailureText(r)));
        StateChanged();
        // Last, so the handler finds the form unlocked and the count, result and status line up to
        // date.
        if (done) done(r);
    };
    // Several indices: the wait panel's bar says which of how many.
    // The bar's own text is hidden for single operations.
    auto progress = [this](const TOperationProgress& p) {
        // Single operations and indices outside 1 to kMemoryIndexCount leave the bar alone. The
        // third of ten shows the index's caption followed by "(3 / 10)".
        if (p.Count <= 1 || p.Index < 1 || p.Index > kMemoryIndexCount) return;
        form_.ShowOperationProgress(QStringLiteral("%1  (%2 / %3)")
                                        .arg(form_.IndexCaption(p.Index))
                                        .arg(p.Position)
                                        .arg(p.Count));
    };
    // Set before the runner starts: the listeners must already see the box as busy, and an end
    // reported before Start returns must not be overwritten afterwards.
    running_ = true;
    form_.LockForOperation(true);
    ShowMessage(Text(TExtraCaption::OperationRunning).arg(name));
    StateChanged();
    const auto refusal =
        form_.Runner().Start(std::move(op), std::move(finished), std::move(progress));
    if (refusal) {
        running_ = false;
        form_.LockForOperation(false);
        ShowMessage(*refusal == TRefusal::NoPort ? Text(TExtraCaption::NeedsPort).arg(name)
                                                 : Text(TExtraCaption::OperationBusy).arg(name));
        StateChanged();
        // The caller's handler is not called on this path and Finished() does not count it; the
        // returned refusal is how the caller learns of it.
        return {refusal};
    }
    return {};
}

void TFrameFeatureHost::AddWriteGate(TWriteGate gate) { form_.AddWriteGate(std::move(gate)); }

}  // namespace trevok::ui
