#pragma once
#include <array>
#include <cstdint>

namespace trevok {

struct TResolution {
    std::int32_t width, height;
};

// Output resolutions of the box, indexed by its answer to the output-mode query.
extern const std::array<TResolution, 11> OutputResolutions;

// The resolution for a reply number; numbers outside the table give 1920 x 1080.
[[nodiscard]] TResolution ResolutionForNumber(std::int32_t number);

}  // namespace trevok
