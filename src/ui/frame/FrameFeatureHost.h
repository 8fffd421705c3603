#pragma once
#include <vector>

#include "ui/features/FeatureHost.h"

namespace trevok::ui {

class TMainFrame;
class TForm1;

// The window's face for its features: the frame's menus and status line, the client area's
// values, index, runner and write gates.
class TFrameFeatureHost final : public IFeatureHost {
public:
    TFrameFeatureHost(TMainFrame& frame, TForm1& form);

    QString Text(TExtraCaption id) const override;
    const TLanguage& Language() const override;
    QMenu& Menu(TMenuPlace place) override;
    QWidget& DialogParent() override;
    void ShowMessage(const QString& text) override;
    void ShowError(const QString& text) override;
    void OnStateChange(std::function<void()> changed) override;

    TFieldValues Values() const override;
    void PutBack(const TFieldValues& values, const QString& step) override;
    int SelectedIndex() const override;
    void SelectIndex(int index) override;

    bool BoxReady() const override;
    bool PortOpen() const override;
    bool RealTimeOn() const override;
    bool ConnectTo(const QString& port) override;
    QString ConnectedPort() const override;
    TBoxIdentity Identity() const override;
    std::string SystemFilePath() const override;
    camera::TWallFeed EmulatedWall() const override;
    TTrafficLog& TrafficLog() override;

    TStartResult Start(const QString& name, std::unique_ptr<TBoxOperation> op, ResultHandler done,
                       const QString& undoStep = {}) override;
    void AddWriteGate(TWriteGate gate) override;

    // Tells the features that what greys their items may have changed.
    void StateChanged();
    // What a result that did not succeed says after the operation's name.
    QString FailureText(const TOperationResult& result) const;
    // How many operations have ended, and the last one's result: what a caller that started
    // one through a menu can wait for.
    int Finished() const { return finished_; }
    const TOperationResult& LastResult() const { return lastResult_; }

private:
    TMainFrame& frame_;
    TForm1& form_;
    std::vector<std::function<void()>> stateListeners_;
    bool running_ = false;
    int finished_ = 0;
    TOperationResult lastResult_;
};

}  // namespace trevok::ui
