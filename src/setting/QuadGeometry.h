#pragma once
#include <cstdint>
#include <optional>

namespace trevok {

struct QuadPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const QuadPoint&, const QuadPoint&) = default;
};

// An output's picture in the diagram: its top edge and the two corners below it.
struct OutputQuad {
    QuadPoint topLeft, topRight, lowerRight, lowerLeft;
};

// The quad that hangs a 16:9 picture from the top edge topLeft -> topRight: the
// lower corners lie 9/16 of the edge's length away, a quarter turn clockwise on a
// y-down screen. The intermediate values are rounded to single precision, as the
// box's own tool did, so the corners match it pixel for pixel. No quad when the
// two corners coincide.
[[nodiscard]] std::optional<OutputQuad> QuadFromTopEdge(QuadPoint topLeft, QuadPoint topRight);

}  // namespace trevok
