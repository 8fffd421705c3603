#include "cli/ConsoleView.h"

#include <algorithm>

namespace trevok::cli {

std::string RenderProgress(int min, int max, int pos, int width) {
    const int span = std::max(1, max - min);
    // The sequencer's step runs past the maximum at the end; the bar stays full then.
    const int done = std::clamp(pos - min, 0, span);
    const int cells = width * done / span;
    const int percent = 100 * done / span;
    std::string bar = "[" + std::string(static_cast<std::size_t>(cells), '#') +
                      std::string(static_cast<std::size_t>(width - cells), '.') + "] ";
    return bar + std::to_string(percent) + "%";
}

TConsoleView::TConsoleView(std::string portName, bool drawProgress, std::FILE* out)
    : portName_(std::move(portName)), drawProgress_(drawProgress), out_(out) {}

void TConsoleView::ShowStatusPanel() {
    panelVisible_ = true;
    Draw();
}

void TConsoleView::HideStatusPanel() {
    panelVisible_ = false;
    ClearBar();
}

void TConsoleView::ShowTimeoutMessage() { ClearBar(); }

// The loss itself reaches the session from the port; the message here would say it twice.
void TConsoleView::ShowError(const std::string&) { ClearBar(); }

void TConsoleView::ClearBar() {
    if (!barOnScreen_) return;
    std::fputs("\r\033[K", out_);
    std::fflush(out_);
    barOnScreen_ = false;
}

void TConsoleView::Draw() {
    if (!drawProgress_ || !panelVisible_) return;
    std::fprintf(out_, "\r%s", RenderProgress(min_, max_, pos_, 30).c_str());
    std::fflush(out_);
    barOnScreen_ = true;
}

}  // namespace trevok::cli
