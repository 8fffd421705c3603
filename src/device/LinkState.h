#pragma once
#include <array>
#include <cstdint>

#include "device/CommandFrame.h"

namespace trevok {

// Program-wide state of the device link.
struct TLinkState {
    static constexpr std::int32_t kIdleStep = 200;
    static constexpr std::size_t kReplyBufferSize = 512;

    TFrameTemplates Frames;
    // 0..21 read, 100..130 write, 200 idle, 300/301 identification.
    std::int32_t SequenceStep = 0;
    // Model 105: only output TV1 is read and written.
    bool SingleOutputModel = false;
    std::array<std::uint8_t, kReplyBufferSize> ReplyBuffer{};
    std::int32_t ReplyValue = 0;
};

}  // namespace trevok
