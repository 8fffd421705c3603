#include "FrameAssembler.h"

namespace trevok::sim {

std::optional<std::string> FrameAssembler::Next() {
    auto take = [this](std::size_t n) {
        std::string chunk = pending_.substr(0, n);
        pending_.erase(0, n);
        return chunk;
    };
    if (pending_.size() >= 12 && pending_[10] == '\r' && pending_[11] == '\n') return take(12);

    const std::size_t crlf = pending_.find("\r\n");
    if (crlf != std::string::npos) {
        const std::size_t end = crlf + 2;
        // Junk in front of a frame comes out on its own, so the frame after it survives.
        if (end > 12) return take(end - 12);
        return take(end);
    }
    if (pending_.size() > kMaxPending) return take(pending_.size());
    return std::nullopt;
}

}  // namespace trevok::sim
