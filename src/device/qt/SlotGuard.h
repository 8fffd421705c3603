#pragma once
// Exceptions must not leave a Qt slot: one that unwinds through the serial port's
// ready-read slot leaves the port deaf, and Qt does not promise to survive it at all.
// Whoever connects a slot runs its body through a TSlotGuard, once, and the guard hands
// the message to the reporter its owner gave it (the window's error box, the command-line
// tool's stderr). The guard is a plain value: each holder keeps its own copy.
#include <exception>
#include <functional>
#include <string>
#include <utility>

namespace trevok {

class TSlotGuard {
public:
    using TReporter = std::function<void(const std::string& message)>;

    // Without a reporter, messages go to stderr.
    explicit TSlotGuard(TReporter reporter = {}) : reporter_(std::move(reporter)) {}

    // Runs body; an exception it throws goes to the reporter instead of on.
    template <class F>
    void GuardSlot(F&& body) const noexcept {
        try {
            std::forward<F>(body)();
        } catch (const std::exception& e) {
            Report(e.what());
        } catch (...) {
            Report("Unknown error");
        }
    }

    // Hands a message to the reporter; never throws.
    void Report(const std::string& message) const noexcept;

private:
    TReporter reporter_;
};

}  // namespace trevok
