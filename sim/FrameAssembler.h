#pragma once
// Cuts the byte stream from the tool into frames. A frame is 12 bytes ending in CR LF;
// anything else up to the next CR LF is handed out as one malformed chunk, so a lost
// or extra byte costs one frame and the stream resynchronises on the next CR LF.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace trevok::sim {

class FrameAssembler {
public:
    // Bytes without any CR LF beyond this are dropped as one malformed chunk.
    static constexpr std::size_t kMaxPending = 64;

    void Feed(std::string_view bytes) { pending_.append(bytes); }
    // The next frame or malformed chunk, or nothing while a frame is still incomplete.
    [[nodiscard]] std::optional<std::string> Next();
    std::size_t Pending() const { return pending_.size(); }

private:
    std::string pending_;
};

}  // namespace trevok::sim
