#pragma once
// Exceptions must not leave a Qt slot: one that unwinds through the serial port's
// ready-read slot leaves the port deaf, and Qt does not promise to survive it at all.
// Every slot runs its body through GuardSlot, which hands the message to one
// process-wide reporter (the window's error box, the command-line tool's stderr).
#include <exception>
#include <functional>
#include <string>
#include <utility>

namespace trevok {

using TErrorReporter = std::function<void(const std::string& message)>;

// Replaces the reporter; an empty one restores the default, which writes to stderr.
void SetErrorReporter(TErrorReporter reporter);
// Hands a message to the reporter; never throws.
void ReportError(const std::string& message) noexcept;

template <class F>
void GuardSlot(F&& body) noexcept {
    try {
        std::forward<F>(body)();
    } catch (const std::exception& e) {
        ReportError(e.what());
    } catch (...) {
        ReportError("Unknown error");
    }
}

}  // namespace trevok
