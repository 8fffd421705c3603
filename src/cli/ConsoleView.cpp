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

TConsoleView::TConsoleView(std::string portName, bool drawProgress, Events events, std::FILE* out)
    : portName_(std::move(portName)),
      drawProgress_(drawProgress),
      events_(std::move(events)),
      out_(out) {}

void TConsoleView::ShowStatusPanel() {
    panelVisible_ = true;
    Draw();
}

void TConsoleView::HideStatusPanel() {
    const bool wasVisible = panelVisible_;
    panelVisible_ = false;
    ClearBar();
    if (wasVisible && events_.operationEnded) events_.operationEnded();
}

void TConsoleView::ShowTimeoutMessage() {
    ClearBar();
    if (events_.timedOut) events_.timedOut();
}

void TConsoleView::ShowError(const std::string& message) {
    ClearBar();
    if (events_.error) events_.error(message);
}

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
