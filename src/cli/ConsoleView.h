#pragma once
#include <cstdio>
#include <string>
#include <string_view>

#include "device/BoxConnection.h"
#include "device/DeviceSeams.h"
#include "setting/EditorSeams.h"

namespace trevok::cli {

// A bar of `width` cells for position pos in [min, max], with the percentage.
std::string RenderProgress(int min, int max, int pos, int width);

// The window's side of the device link, for a console: the progress bar is drawn on stderr
// while the wait panel would be shown, when stderr is a terminal. The time-out message and
// errors only take the bar away; the session learns how an operation ended from its outcome.
class TConsoleView final : public ISequencerView, public IControlStates, public IConnectionView {
public:
    TConsoleView(std::string portName, bool drawProgress, std::FILE* out = stderr);

    // ISequencerView
    void ShowStatusPanel() override;
    void HideStatusPanel() override;
    bool IsStatusPanelVisible() const override { return panelVisible_; }
    void SetProgressMin(int v) override {
        min_ = v;
        Draw();
    }
    void SetProgressMax(int v) override {
        max_ = v;
        Draw();
    }
    void SetProgressPosition(int v) override {
        pos_ = v;
        Draw();
    }
    void ShowTimeoutMessage() override;

    // IControlStates: outputs TV2 to TV4 switched off for a single-output box; nothing to show.
    void SetEnabled(std::string_view, bool) override {}

    // IConnectionView
    std::string SelectedPortName() const override { return portName_; }
    void ShowConnectButton(bool) override {}
    void ShowError(const std::string& message) override;

    // Takes the bar off the terminal line so that other text can be printed; it comes
    // back at the next redraw.
    void ClearBar();
    void Redraw() { Draw(); }

private:
    void Draw();

    std::string portName_;
    bool drawProgress_;
    std::FILE* out_;
    bool panelVisible_ = false;
    bool barOnScreen_ = false;
    int min_ = 0, max_ = 100, pos_ = 0;
};

}  // namespace trevok::cli
