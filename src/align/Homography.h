#pragma once
// Plane-to-plane maps for the wall: a homography (least squares through four or more point
// pairs) and a similarity (two or more). Numbers only.
#include <array>
#include <optional>
#include <vector>

#include "align/AlignSeams.h"

namespace trevok::align {

struct THomography {
    // Row-major 3 x 3; (x, y, 1) -> (u, v, w), the point (u / w, v / w).
    std::array<double, 9> h{1, 0, 0, 0, 1, 0, 0, 0, 1};
    [[nodiscard]] TPoint Apply(const TPoint& p) const;
    // Nothing when the map is singular.
    [[nodiscard]] std::optional<THomography> Inverse() const;
    // This map after `first`: Then(first).Apply(p) == Apply(first.Apply(p)).
    [[nodiscard]] THomography After(const THomography& first) const;
};

struct TPointPair {
    TPoint from, to;
};

// The homography through the pairs (exact for four, least squares of the algebraic error for
// more, on normalised points); nothing for fewer than four or points that do not span the
// plane (three on one line among four).
[[nodiscard]] std::optional<THomography> FitHomography(const std::vector<TPointPair>& pairs);
// The turn, scale and shift that fit the pairs best (least squares); nothing for fewer than
// two distinct points.
[[nodiscard]] std::optional<THomography> FitSimilarity(const std::vector<TPointPair>& pairs);

}  // namespace trevok::align
