/*
 * Fits plane maps to point pairs, and applies, inverts and chains them as 3 x 3 matrices.
 * FitHomography normalises both point sets, sums the pairs into a 9 x 9 matrix and takes the
 * eigenvector of its smallest eigenvalue as the map, then undoes the normalising with Inverse and
 * After. FitSimilarity needs no eigenvectors: sums about the centroids give its four unknowns
 * directly.
 */
#include "align/Homography.h"

#include <algorithm>
#include <cmath>

namespace trevok::align {

// Dividing by w makes the scale of h irrelevant: h and 2h give the same point. Where w is 0 the
// result is not finite.
TPoint THomography::Apply(const TPoint& p) const {
    const double w = h[6] * p.x + h[7] * p.y + h[8];
    return {(h[0] * p.x + h[1] * p.y + h[2]) / w, (h[3] * p.x + h[4] * p.y + h[5]) / w};
}

std::optional<THomography> THomography::Inverse() const {
    const auto& m = h;
    // Cofactors, already transposed: the determinant below therefore pairs the first row of m with
    // the first column here.
    const std::array<double, 9> adj{
        m[4] * m[8] - m[5] * m[7], m[2] * m[7] - m[1] * m[8], m[1] * m[5] - m[2] * m[4],
        m[5] * m[6] - m[3] * m[8], m[0] * m[8] - m[2] * m[6], m[2] * m[3] - m[0] * m[5],
        m[3] * m[7] - m[4] * m[6], m[1] * m[6] - m[0] * m[7], m[0] * m[4] - m[1] * m[3]};
    const double det = m[0] * adj[0] + m[1] * adj[3] + m[2] * adj[6];
    // Singular when the rows are (nearly) dependent, however large a shift they hold.
    const auto norm = [&](std::size_t r) { return std::hypot(m[r], m[r + 1], m[r + 2]); };
    const double rows = norm(0) * norm(3) * norm(6);
    // Measured against the row lengths, the test ignores scale: a shift by 5000 in x has det 1 and
    // rows about 5000, a ratio of 0.0002, and passes.
    if (!std::isfinite(det) || rows == 0 || std::abs(det) <= 1e-12 * rows) return std::nullopt;
    THomography inv;
    for (std::size_t i = 0; i < 9; ++i) inv.h[i] = adj[i] / det;
    return inv;
}

THomography THomography::After(const THomography& first) const {
    THomography r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double s = 0;
            for (int k = 0; k < 3; ++k)
                s += h[std::size_t(i * 3 + k)] * first.h[std::size_t(k * 3 + j)];
            r.h[std::size_t(i * 3 + j)] = s;
        }
    return r;
}

namespace {

// Moves the points' centre to the origin and scales each axis to a spread of one: the fit is
// then as well conditioned for camera pixels as for a wall eight times wider than high.
THomography Normaliser(const std::vector<TPoint>& pts) {
    double cx = 0, cy = 0;
    for (const TPoint& p : pts) {
        cx += p.x;
        cy += p.y;
    }
    cx /= double(pts.size());
    cy /= double(pts.size());
    double vx = 0, vy = 0;
    for (const TPoint& p : pts) {
        vx += (p.x - cx) * (p.x - cx);
        vy += (p.y - cy) * (p.y - cy);
    }
    // Four points with x of 0, 0, 10 and 10 give vx 100 and sx 0.2, so they land on -1 and 1. A
    // shared x keeps scale 1, avoiding a division by zero.
    const double sx = vx > 0 ? std::sqrt(double(pts.size()) / vx) : 1;
    const double sy = vy > 0 ? std::sqrt(double(pts.size()) / vy) : 1;
    return THomography{{sx, 0, -sx * cx, 0, sy, -sy * cy, 0, 0, 1}};
}

// Eigenvalues and eigenvectors of a symmetric 9 x 9 matrix (cyclic Jacobi); the vectors are
// the columns of v.
void SymmetricEigen(std::array<double, 81>& a, std::array<double, 81>& v,
                    std::array<double, 9>& values) {
    constexpr int n = 9;
    v.fill(0);
    for (int i = 0; i < n; ++i) v[std::size_t(i * n + i)] = 1;
    auto at = [&](std::array<double, 81>& m, int r, int c) -> double& {
        return m[std::size_t(r * n + c)];
    };
    // Each rotation clears one off-diagonal pair but can refill others, so sweeps repeat until
    // their squares sum to almost nothing, 100 at most.
    for (int sweep = 0; sweep < 100; ++sweep) {
        double off = 0;
        for (int p = 0; p < n; ++p)
            for (int q = p + 1; q < n; ++q) off += at(a, p, q) * at(a, p, q);
        if (off < 1e-30) break;
        for (int p = 0; p < n; ++p) {
            for (int q = p + 1; q < n; ++q) {
                const double apq = at(a, p, q);
                if (std::abs(apq) < 1e-300) continue;
                // The smaller root t keeps the turn within 45 degrees. With 2 in both diagonal
                // places and apq 1, theta is 0, t is 1 and the diagonal becomes 1 and 3.
                const double theta = (at(a, q, q) - at(a, p, p)) / (2 * apq);
                const double t =
                    (theta >= 0 ? 1 : -1) / (std::abs(theta) + std::sqrt(theta * theta + 1));
                const double c = 1 / std::sqrt(t * t + 1), s = t * c;
                for (int k = 0; k < n; ++k) {
                    const double akp = at(a, k, p), akq = at(a, k, q);
                    at(a, k, p) = c * akp - s * akq;
                    at(a, k, q) = s * akp + c * akq;
                }
                for (int k = 0; k < n; ++k) {
                    const double apk = at(a, p, k), aqk = at(a, q, k);
                    at(a, p, k) = c * apk - s * aqk;
                    at(a, q, k) = s * apk + c * aqk;
                }
                for (int k = 0; k < n; ++k) {
                    const double vkp = at(v, k, p), vkq = at(v, k, q);
                    at(v, k, p) = c * vkp - s * vkq;
                    at(v, k, q) = s * vkp + c * vkq;
                }
            }
        }
    }
    for (int i = 0; i < n; ++i) values[std::size_t(i)] = at(a, i, i);
}

}  // namespace

std::optional<THomography> FitHomography(const std::vector<TPointPair>& pairs) {
    if (pairs.size() < 4) return std::nullopt;
    std::vector<TPoint> from, to;
    for (const TPointPair& p : pairs) {
        from.push_back(p.from);
        to.push_back(p.to);
    }
    const THomography nf = Normaliser(from), nt = Normaliser(to);
    // The normal equations of the direct linear transform: the vector h that makes A h
    // smallest for |h| = 1 is the eigenvector of A'A with the smallest eigenvalue.
    std::array<double, 81> ata{};
    for (const TPointPair& p : pairs) {
        const TPoint a = nf.Apply(p.from), b = nt.Apply(p.to);
        // The map's two fractions multiplied out by w, one row per target axis; four pairs thus
        // give eight equations for the eight ratios in h.
        const std::array<std::array<double, 9>, 2> rows{
            std::array<double, 9>{-a.x, -a.y, -1, 0, 0, 0, b.x * a.x, b.x * a.y, b.x},
            std::array<double, 9>{0, 0, 0, -a.x, -a.y, -1, b.y * a.x, b.y * a.y, b.y}};
        for (const auto& r : rows)
            for (std::size_t i = 0; i < 9; ++i)
                for (std::size_t j = 0; j < 9; ++j) ata[i * 9 + j] += r[i] * r[j];
    }
    std::array<double, 81> vectors{};
    std::array<double, 9> values{};
    SymmetricEigen(ata, vectors, values);
    std::array<std::size_t, 9> order{0, 1, 2, 3, 4, 5, 6, 7, 8};
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return values[a] < values[b]; });
    // A second solution as good as the first: the points leave the map undetermined.
    const double largest = std::max(values[order[8]], 1e-300);
    // The smallest eigenvalue is near zero for four pairs however good they are, so the second
    // smallest is tested.
    if (values[order[1]] < 1e-10 * largest) return std::nullopt;
    THomography normalised;
    for (std::size_t i = 0; i < 9; ++i) normalised.h[i] = vectors[i * 9 + order[0]];
    const auto back = nt.Inverse();
    if (!back) return std::nullopt;
    THomography h = back->After(normalised.After(nf));
    // The eigenvector's length and sign carry no meaning, so h[8] becomes 1. Near 0 it means the
    // origin maps to infinity, and h stays unscaled.
    if (std::abs(h.h[8]) > 1e-300) {
        const double s = h.h[8];
        for (double& v : h.h) v /= s;
    }
    // Four pairs with three on a line in one plane only can pass the eigenvalue test, with a
    // unique but singular map.
    if (!h.Inverse()) return std::nullopt;
    for (double v : h.h)
        if (!std::isfinite(v)) return std::nullopt;
    return h;
}

std::optional<THomography> FitSimilarity(const std::vector<TPointPair>& pairs) {
    if (pairs.size() < 2) return std::nullopt;
    // x' = a x - b y + tx, y' = b x + a y + ty, least squares about the centroids.
    TPoint cf{}, ct{};
    for (const TPointPair& p : pairs) {
        cf = {cf.x + p.from.x, cf.y + p.from.y};
        ct = {ct.x + p.to.x, ct.y + p.to.y};
    }
    const double n = double(pairs.size());
    cf = {cf.x / n, cf.y / n};
    ct = {ct.x / n, ct.y / n};
    // a and b become scale times cosine and sine. For (0, 0) to (5, 5) and (2, 0) to (5, 9), sxx
    // is 2, a 0 and b 4, so b ends as 2: a quarter turn at double size.
    double sxx = 0, a = 0, b = 0;
    for (const TPointPair& p : pairs) {
        const double fx = p.from.x - cf.x, fy = p.from.y - cf.y;
        const double tx = p.to.x - ct.x, ty = p.to.y - ct.y;
        sxx += fx * fx + fy * fy;
        a += fx * tx + fy * ty;
        b += fx * ty - fy * tx;
    }
    // Zero when the from points coincide; the divisions below need it larger.
    if (sxx <= 1e-12) return std::nullopt;
    a /= sxx;
    b /= sxx;
    return THomography{
        {a, -b, ct.x - (a * cf.x - b * cf.y), b, a, ct.y - (b * cf.x + a * cf.y), 0, 0, 1}};
}

}  // namespace trevok::align
