#include "device/qt/SlotGuard.h"

#include <cstdio>
#include <mutex>

namespace trevok {

namespace {
std::mutex reporterMutex;
TErrorReporter& Reporter() {
    static TErrorReporter reporter;
    return reporter;
}
void ToStderr(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
}
}  // namespace

void SetErrorReporter(TErrorReporter reporter) {
    std::lock_guard lock(reporterMutex);
    Reporter() = std::move(reporter);
}

void ReportError(const std::string& message) noexcept {
    TErrorReporter reporter;
    try {
        std::lock_guard lock(reporterMutex);
        reporter = Reporter();
    } catch (...) {
    }
    if (!reporter) {
        ToStderr(message);
        return;
    }
    try {
        reporter(message);
    } catch (const std::exception& e) {
        // The error box itself failed; the message must still go somewhere.
        ToStderr(message);
        ToStderr(e.what());
    } catch (...) {
        ToStderr(message);
    }
}

}  // namespace trevok
