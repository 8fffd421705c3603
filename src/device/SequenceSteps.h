#pragma once
#include <cstdint>
#include <optional>

#include "setting/Field.h"

namespace trevok {

// The step numbers of the transfer sequencer, the only place they are written down. The
// progress bar shows the step, so the numbers (and their gaps) are visible to the user.

// Read: step n stores field n and sends the read of field n + 1; 0 to 15 are the corner
// reads, whose replies carry four digits.
inline constexpr std::int32_t kFirstReadStep = 0;
inline constexpr std::int32_t kLastCornerReadStep = 15;
inline constexpr std::int32_t kLastReadStep = 21;
// A single-output box is read for TV1 only: from TV1's last corner on to warp ratio H.
inline constexpr std::int32_t kSingleOutputReadSkipFrom = 3;
inline constexpr std::int32_t kSingleOutputReadSkipTo = 16;

// Write and reset.
inline constexpr std::int32_t kFirstWriteStep = 100;
inline constexpr std::int32_t kLastWriteStep = 130;
inline constexpr std::int32_t kSingleOutputWriteSkipFrom = 103;
inline constexpr std::int32_t kSingleOutputWriteSkipTo = 123;

// Replies in the idle step are taken in and ignored: profile commands and real-time sends.
inline constexpr std::int32_t kIdleStep = 200;

// Identification: the output-mode reply, then the model reply.
inline constexpr std::int32_t kOutputModeStep = 300;
inline constexpr std::int32_t kModelStep = 301;

// Progress bar maxima, in steps. The reset's is one less than the write's.
inline constexpr std::int32_t kReadProgressMax = 19;
inline constexpr std::int32_t kWriteProgressMax = 128;
inline constexpr std::int32_t kResetProgressMax = 127;

constexpr bool IsReadStep(std::int32_t s) { return s >= kFirstReadStep && s <= kLastReadStep; }
constexpr bool IsCornerReadStep(std::int32_t s) {
    return s >= kFirstReadStep && s <= kLastCornerReadStep;
}
constexpr bool IsWriteStep(std::int32_t s) { return s >= kFirstWriteStep && s <= kLastWriteStep; }

// One write step: the field whose value goes out (none for the hold-off frame) and the step
// after it.
struct TWriteStep {
    std::int32_t step;
    std::optional<Field> field;
    std::int32_t next;
};

// The numbers skip 104, 106, 110, 112, 116, 118 and 122; the progress bar jumps there.
inline constexpr TWriteStep kWriteSteps[] = {
    {100, Field::TLX1, 101}, {101, Field::TLY1, 102},  {102, Field::TRX1, 103},
    {103, Field::TRY1, 105}, {105, Field::TLX2, 107},  {107, Field::TLY2, 108},
    {108, Field::TRX2, 109}, {109, Field::TRY2, 111},  {111, Field::TLX3, 113},
    {113, Field::TLY3, 114}, {114, Field::TRX3, 115},  {115, Field::TRY3, 117},
    {117, Field::TLX4, 119}, {119, Field::TLY4, 120},  {120, Field::TRX4, 121},
    {121, Field::TRY4, 123}, {123, Field::WRH, 124},   {124, Field::WRV, 125},
    {125, Field::WPH, 126},  {126, std::nullopt, 127}, {127, Field::WPV, 128},
    {128, Field::LR, 129},   {129, Field::LT, 130},
};

}  // namespace trevok
