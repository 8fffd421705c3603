/*
 * Works out how points on the wall map into the camera's view, either from what the site states or
 * from where picture corners were seen. SiteWallCorners supplies the wall side of the pairs when
 * the site gives wall corners, and SiteWallToCamera joins them to the camera side by index, so
 * both lists must keep the same order. An empty optional in a successful result means that the
 * site gives no mapping, while an error means that the given points cannot be used.
 */
#include "align/WallTargets.h"

#include <algorithm>
#include <cmath>

namespace trevok::align {

std::optional<std::array<TPoint, 4>> SiteWallCorners(const TSite& site) {
    bool any = false;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (const TSiteBox& box : site.boxes) {
        for (const auto& [output, p] : box.wall) {
            const double l = p.x, t = p.y, r = double(p.x) + p.width, b = double(p.y) + p.height;
            // The first rectangle sets the bounds, as starting from zero would pull in the wall's
            // origin: spans 100 to 500 and 600 to 900 give 100 to 900, not 0 to 900.
            x0 = any ? std::min(x0, l) : l;
            y0 = any ? std::min(y0, t) : t;
            x1 = any ? std::max(x1, r) : r;
            y1 = any ? std::max(y1, b) : b;
            any = true;
        }
    }
    if (!any) return std::nullopt;
    return std::array<TPoint, 4>{TPoint{x0, y0}, TPoint{x1, y0}, TPoint{x1, y1}, TPoint{x0, y1}};
}

TResult<std::optional<THomography>> SiteWallToCamera(const TSite& site) {
    if (!site.camera) return std::optional<THomography>{};
    std::vector<TPointPair> pairs;
    const char* what = "\"points\"";
    if (site.camera->wallCorners) {
        const auto wall = SiteWallCorners(site);
        if (!wall)
            return TError{
                TErrorKind::Refused,
                "the site places no output on the wall, so its \"wallCorners\" say nothing"};
        for (std::size_t i = 0; i < 4; ++i) {
            const TSiteCameraPoint& c = (*site.camera->wallCorners)[i];
            pairs.push_back({(*wall)[i], {c.cameraX, c.cameraY}});
        }
        what = "\"wallCorners\"";
    } else {
        for (const TSiteCameraPoint& p : site.camera->points)
            pairs.push_back({{p.wallX, p.wallY}, {p.cameraX, p.cameraY}});
    }
    if (pairs.empty()) return std::optional<THomography>{};
    const auto h = FitHomography(pairs);
    if (!h)
        return TError{TErrorKind::Refused, std::string("the camera's ") + what +
                                               " fix no view of the wall: three of them lie on "
                                               "one line"};
    // The wall must not be seen folded: every point on one side of the horizon.
    const auto side = [&](const TPoint& p) { return h->h[6] * p.x + h->h[7] * p.y + h->h[8] > 0; };
    // Compared with the first pair and not with a fixed sign, because a homography multiplied by
    // -1 maps every point the same way.
    for (const TPointPair& p : pairs) {
        if (side(p.from) != side(pairs.front().from))
            return TError{TErrorKind::Refused, std::string("the camera's ") + what +
                                                   " cross: give them in the order top-left, "
                                                   "top-right, bottom-right, bottom-left"};
    }
    return std::optional<THomography>{*h};
}

TResult<THomography> FitWallToPictures(const std::vector<TPointPair>& wallToSeen) {
    std::vector<double> rows;
    // Heights less than 0.5 from a kept row count as that row: y of 0, 0.3 and 1080 make two rows.
    for (const TPointPair& p : wallToSeen)
        if (std::none_of(rows.begin(), rows.end(),
                         [&](double y) { return std::abs(y - p.from.y) < 0.5; }))
            rows.push_back(p.from.y);
    const auto h = rows.size() >= 2 ? FitHomography(wallToSeen) : FitSimilarity(wallToSeen);
    if (!h)
        return TError{TErrorKind::Refused,
                      "the pictures' corners fix no view of the wall: give the camera's "
                      "\"wallCorners\" in the site file"};
    return *h;
}

}  // namespace trevok::align
