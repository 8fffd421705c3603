#include "ui/frame/FrameFeatureHost.h"

#include <QCheckBox>
#include <QProgressBar>

#include "setting/AlignSetting.h"
#include "ui/classic/MainWindow.h"
#include "ui/frame/MainFrame.h"

namespace trevok::ui {

TFrameFeatureHost::TFrameFeatureHost(TMainFrame& frame, TForm1& form)
    : frame_(frame), form_(form) {}

QString TFrameFeatureHost::Text(TExtraCaption id) const { return form_.Text(id); }

QMenu& TFrameFeatureHost::Menu(TMenuPlace place) {
    return place == TMenuPlace::View ? frame_.ViewMenu() : frame_.BoxMenu();
}

QWidget& TFrameFeatureHost::DialogParent() { return frame_; }

void TFrameFeatureHost::ShowMessage(const QString& text) { frame_.ShowMessage(text); }

void TFrameFeatureHost::ShowError(const QString& text) { form_.ErrorBox().Show(text); }

void TFrameFeatureHost::OnStateChange(std::function<void()> changed) {
    stateListeners_.push_back(std::move(changed));
}

void TFrameFeatureHost::StateChanged() {
    for (const auto& changed : stateListeners_) changed();
}

TFieldValues TFrameFeatureHost::Values() const { return SnapshotValues(form_.Setting()); }

void TFrameFeatureHost::PutBack(const TFieldValues& values, const QString& step) {
    const TFieldValues before = Values();
    PutBackValues(form_.Setting(), values);
    form_.History().PushStep(before, step);
}

int TFrameFeatureHost::SelectedIndex() const {
    const auto& buttons = form_.Controls().indexButtons;
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i]->isChecked()) return static_cast<int>(i) + 1;
    return 1;
}

void TFrameFeatureHost::SelectIndex(int index) {
    if (index < 1 || index > kMemoryIndexCount) return;
    // The radio button's own path: the link's templates follow its toggle.
    form_.Controls().indexButtons[static_cast<std::size_t>(index - 1)]->setChecked(true);
}

// Real Time locks Read, Write and Reset, and with them what would read or write the box.
bool TFrameFeatureHost::BoxReady() const {
    return PortOpen() && !running_ && !form_.Controls().RealTimeMode->isChecked();
}

bool TFrameFeatureHost::PortOpen() const { return form_.Link().IsOpen(); }

QString TFrameFeatureHost::ConnectedPort() const { return form_.ConnectedPort(); }

TBoxIdentity TFrameFeatureHost::Identity() const { return frame_.Identity(); }

std::string TFrameFeatureHost::SystemFilePath() const { return form_.Language().SystemFilePath(); }

QString TFrameFeatureHost::FailureText(const TOperationResult& r) const {
    QString why;
    switch (r.Kind) {
        case TResultKind::TimedOut: why = Text(TExtraCaption::ResultTimedOut); break;
        case TResultKind::Interrupted: why = Text(TExtraCaption::ResultInterrupted); break;
        case TResultKind::LineFailed:
            why = r.Reason.empty() ? Text(TExtraCaption::ResultLineFailed)
                                   : QString::fromStdString(r.Reason);
            break;
        default: why = QString::fromStdString(r.Reason); break;
    }
    return why;
}

bool TFrameFeatureHost::Start(const QString& name, std::unique_ptr<TBoxOperation> op,
                              ResultHandler done, const QString& undoStep) {
    if (!PortOpen()) {
        ShowMessage(Text(TExtraCaption::NeedsPort).arg(name));
        return false;
    }
    const TFieldValues before = Values();
    QProgressBar* bar = form_.Controls().ProgressBar1;
    auto finished = [this, name, done = std::move(done), undoStep, before,
                     bar](const TOperationResult& r) {
        running_ = false;
        ++finished_;
        lastResult_ = r;
        form_.LockForOperation(false);
        bar->resetFormat();
        bar->setTextVisible(false);
        if (!undoStep.isEmpty()) form_.History().PushStep(before, undoStep);
        ShowMessage(
            r.Succeeded()
                ? Text(TExtraCaption::OperationDone).arg(name)
                : Text(TExtraCaption::OperationFailed).arg(name).arg(r.Index).arg(FailureText(r)));
        StateChanged();
        if (done) done(r);
    };
    // Several indices: the wait panel's bar says which of how many.
    // The bar's own text is hidden for single operations.
    auto progress = [this, bar](const TOperationProgress& p) {
        if (p.Count <= 1 || p.Index < 1 || p.Index > kMemoryIndexCount) return;
        bar->setFormat(
            QStringLiteral("%1  (%2 / %3)")
                .arg(form_.Controls().indexButtons[static_cast<std::size_t>(p.Index - 1)]->text())
                .arg(p.Position)
                .arg(p.Count));
        bar->setTextVisible(true);
    };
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
        return false;
    }
    return true;
}

void TFrameFeatureHost::AddWriteGate(TWriteGate gate) { form_.AddWriteGate(std::move(gate)); }

}  // namespace trevok::ui
