#pragma once
#include <array>
#include <cstdint>

#include "device/CommandFrame.h"

namespace trevok {

// Program-wide state of the device link. The sequence step is not here: the transfer
// sequencer owns it.
struct TLinkState {
    static constexpr std::size_t kReplyBufferSize = 512;

    TFrameTemplates Frames;
    // Model 105: only output TV1 is read and written.
    bool SingleOutputModel = false;
    std::array<std::uint8_t, kReplyBufferSize> ReplyBuffer{};
    std::int32_t ReplyValue = 0;
};

}  // namespace trevok
