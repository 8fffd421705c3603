#include "device/qt/SlotGuard.h"

#include <cstdio>

namespace trevok {

namespace {
void ToStderr(const char* message) noexcept {
    std::fprintf(stderr, "%s\n", message);
    std::fflush(stderr);
}
}  // namespace

void TSlotGuard::Report(const std::string& message) const noexcept {
    if (!reporter_) {
        ToStderr(message.c_str());
        return;
    }
    try {
        reporter_(message);
    } catch (const std::exception& e) {
        // The reporter itself failed (an error box that cannot show); the message must
        // still go somewhere.
        ToStderr(message.c_str());
        ToStderr(e.what());
    } catch (...) {
        ToStderr(message.c_str());
    }
}

}  // namespace trevok
