#pragma once
// The emulated box: one frame in, one 12-byte reply out. Pure and single-threaded;
// PtyBoxServer serialises access to it.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "device/CommandFrame.h"
#include "setting/AlignSetting.h"

namespace trevok::sim {

// One memory index: the sixteen corners output by output (X, Y, U, V of TV1 ... TV4),
// then warp ratio H, V and warp position H, V.
inline constexpr int kIndexCount = kMemoryIndexCount;
inline constexpr int kValuesPerIndex = 20;
inline constexpr int kProfileCount = 5;
inline constexpr int kWarpRatioH = 16, kWarpRatioV = 17, kWarpPositionH = 18, kWarpPositionV = 19;

// Slot of a corner value within an index: output 0..3, corner letter X, Y, U or V.
[[nodiscard]] int CornerSlot(int output, char cornerLetter);

struct TRejectedFrame {
    std::string Bytes;
    std::string Reason;
};

// Everything a profile save keeps and a profile load brings back: all ten memory
// indices and the loop settings. Hold state and identification numbers are not part of it.
struct TBoxMemory {
    std::array<std::array<std::int32_t, kValuesPerIndex>, kIndexCount> Indices{};
    std::int32_t LoopRange = 0;
    std::int32_t LoopTime = 0;
};

class BoxEmulator {
public:
    // outputMode: the number answered to the output-mode query; model: to the model query.
    explicit BoxEmulator(std::int32_t outputMode = 2, std::int32_t model = 100);

    // Answers the bytes of one frame. A malformed frame (wrong length, no "S00", no
    // CR LF, unknown command, non-digits where digits belong) changes nothing, is kept
    // in Rejected() and is echoed back as a 12-byte frame, so a sender still gets an answer.
    [[nodiscard]] TCommandFrame Answer(std::string_view bytes);
    [[nodiscard]] TCommandFrame Answer(const TCommandFrame& frame);

    const std::vector<TRejectedFrame>& Rejected() const { return rejected_; }
    std::size_t FramesAnswered() const { return answered_; }

    // Values are kept in what the reply fields can carry: corners 0..9999, the rest 0..999.
    std::int32_t Value(int index, int slot) const { return memory_.Indices.at(index).at(slot); }
    void SetValue(int index, int slot, std::int32_t value);
    std::int32_t LoopRange() const { return memory_.LoopRange; }
    std::int32_t LoopTime() const { return memory_.LoopTime; }
    void SetLoop(std::int32_t range, std::int32_t time);
    const TBoxMemory& Memory() const { return memory_; }
    const TBoxMemory& Profile(int slot) const { return profiles_.at(slot); }

    bool Hold() const { return hold_; }
    // The index the outputs show: the one the last corner frame addressed.
    int LiveIndex() const { return liveIndex_; }
    std::int32_t OutputMode() const { return outputMode_; }
    void SetOutputMode(std::int32_t n) { outputMode_ = n; }
    std::int32_t Model() const { return model_; }
    void SetModel(std::int32_t n) { model_ = n; }

private:
    // Returns an empty reason when the frame was understood and answered into reply.
    [[nodiscard]] std::string Execute(const TCommandFrame& f, TCommandFrame& reply);
    [[nodiscard]] std::string Corner(const TCommandFrame& f, TCommandFrame& reply);
    [[nodiscard]] std::string Warp(const TCommandFrame& f, TCommandFrame& reply);
    [[nodiscard]] std::string Loop(const TCommandFrame& f, TCommandFrame& reply);
    [[nodiscard]] std::string ProfileCommand(const TCommandFrame& f);

    TBoxMemory memory_;
    std::array<TBoxMemory, kProfileCount> profiles_{};
    bool hold_ = false;
    int liveIndex_ = 0;
    std::int32_t outputMode_;
    std::int32_t model_;
    std::vector<TRejectedFrame> rejected_;
    std::size_t answered_ = 0;
};

}  // namespace trevok::sim
