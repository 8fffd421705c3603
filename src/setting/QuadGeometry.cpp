/*
 * Builds an output's four corners from its top edge by turning the edge a quarter and scaling it
 * to 9/16.
 */
#include "setting/QuadGeometry.h"

#include <cmath>

namespace trevok {

std::optional<OutputQuad> QuadFromTopEdge(QuadPoint topLeft, QuadPoint topRight) {
    // Coinciding corners would make len 0 and the divisions below invalid.
    if (topLeft == topRight) return std::nullopt;

    // Each named quantity is stored as float; the products and sums below are not.
    const float dx = static_cast<float>(static_cast<double>(topRight.x) - topLeft.x);
    const float dy = static_cast<float>(static_cast<double>(topLeft.y) - topRight.y);
    const float len =
        static_cast<float>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
    const float m = static_cast<float>(static_cast<double>(len) * 9 * 0.0625);
    const float a = static_cast<float>(static_cast<double>(dy) / len);
    const float b = static_cast<float>(static_cast<double>(dx) / len);
    // For an edge from (0,0) to (1920,0), m is 1080, a is 0 and b is 1, so the lower corners lie
    // 1080 further down.
    const double offX = static_cast<double>(m) * a;
    const double offY = static_cast<double>(m) * b;

    auto lower = [&](QuadPoint p) {
        return QuadPoint{static_cast<std::int32_t>(std::trunc(p.x + offX)),
                         static_cast<std::int32_t>(std::trunc(p.y + offY))};
    };
    return OutputQuad{topLeft, topRight, lower(topRight), lower(topLeft)};
}

}  // namespace trevok
