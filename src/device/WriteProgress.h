#pragma once
#include <cstdint>
#include <string>

namespace trevok {

// How far a write or reset of one index had got when it ended, told from the step the
// sequencer had reached: the frames of every step before it were on the line.
struct TWriteReached {
    int Index = 1;
    int ValuesSent = 0;
    int ValuesTotal = 0;  // 22, or 10 on a single-output box (TV1's corners only)
    bool HoldOffSent = false;

    bool Complete() const { return ValuesSent == ValuesTotal && HoldOffSent; }
};

[[nodiscard]] TWriteReached WriteReachedAt(int index, std::int32_t step, bool singleOutput);

// "index 5: 3 of 22 values written, hold off not sent".
[[nodiscard]] std::string WriteReachedText(const TWriteReached& reached);

}  // namespace trevok
