#include "camera/SitePattern.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace trevok::camera {

namespace {

TError Beyond(const TSite& site) {
    const std::string first = JsonQuoted(site.boxes[kSiteMarkerBoxes].name);
    return {TErrorKind::Invalid, "the site has " + std::to_string(site.boxes.size()) +
                                     " boxes, the markers cover " +
                                     std::to_string(kSiteMarkerBoxes) + ": box " + first +
                                     " (the 26th) and those after it have no markers of their own"};
}

}  // namespace

TResult<int> SiteMarkerBox(const TSite& site, std::string_view name) {
    for (std::size_t k = 0; k < site.boxes.size(); ++k) {
        if (site.boxes[k].name != name) continue;
        if (k >= static_cast<std::size_t>(kSiteMarkerBoxes)) return Beyond(site);
        return static_cast<int>(k);
    }
    return TError{TErrorKind::Invalid, "the site has no box " + JsonQuoted(std::string(name))};
}

double SiteMarkerShare(const TSite& site, int box, int width, int height) {
    constexpr double kWanted = 40;  // camera pixels a marker's side
    constexpr double kLargest = 0.4;
    double minX = std::numeric_limits<double>::max(), maxX = std::numeric_limits<double>::lowest();
    double minY = minX, maxY = maxX;
    for (const TSiteBox& b : site.boxes)
        for (const auto& [output, r] : b.wall) {
            minX = std::min(minX, double(r.x)), maxX = std::max(maxX, double(r.x) + r.width);
            minY = std::min(minY, double(r.y)), maxY = std::max(maxY, double(r.y) + r.height);
        }
    if (box < 0 || box >= static_cast<int>(site.boxes.size()) || maxX <= minX || maxY <= minY ||
        width <= 0 || height <= 0)
        return kOneBoxMarkerShare;
    // Camera pixels a wall unit.
    double scale = 0;
    const auto& camera = site.camera;
    if (camera && camera->wallCorners) {
        const auto& c = *camera->wallCorners;
        scale =
            std::hypot(c[1].cameraX - c[0].cameraX, c[1].cameraY - c[0].cameraY) / (maxX - minX);
    } else {
        const double w = camera && camera->width > 0 ? camera->width : 1920;
        const double h = camera && camera->height > 0 ? camera->height : 1080;
        scale = 0.8 * std::min(w / (maxX - minX), h / (maxY - minY));
    }
    // The picture fills its place: the narrowest of the box's places shows it smallest.
    double narrowest = std::numeric_limits<double>::max();
    for (const auto& [output, r] : site.boxes[static_cast<std::size_t>(box)].wall)
        if (r.width > 0) narrowest = std::min(narrowest, double(r.width));
    if (scale <= 0 || narrowest == std::numeric_limits<double>::max()) return kOneBoxMarkerShare;
    const double seenPerPatternPixel = narrowest / width * scale;
    const double share = kWanted / seenPerPatternPixel / std::min(width, height);
    return std::clamp(share, kOneBoxMarkerShare, kLargest);
}

TStatus SiteFitsMarkers(const TSite& site) {
    if (site.boxes.size() > static_cast<std::size_t>(kSiteMarkerBoxes)) return Beyond(site);
    return {};
}

}  // namespace trevok::camera
