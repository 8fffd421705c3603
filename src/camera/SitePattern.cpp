/*
 * Gives each box of a site its marker number and works out how large its markers must be for the
 * site's camera to resolve them. The number is the box's position in site.boxes, so reordering the
 * boxes changes which markers they show.
 */
#include "camera/SitePattern.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "align/WallTargets.h"

namespace trevok::camera {

namespace {

// Needs a site with more than kSiteMarkerBoxes boxes, since it reads the first one beyond; both
// callers have established that.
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

// The marker's side as a share of the picture's shorter side. For example, a wall 3840 by 1080
// without a camera map and with a 1920 by 1080 camera gives scale 0.8 * 0.5 = 0.4. A 1920 by 1080
// picture in a place 1920 wide is then seen at 0.4 camera pixels per pattern pixel, so 40 camera
// pixels take 100 pattern pixels, a share of 100 / 1080, about 0.093, before the clamp.
double SiteMarkerShare(const TSite& site, int box, int width, int height) {
    constexpr double kWanted = 40;  // camera pixels a marker's side
    constexpr double kLargest = 0.4;
    const auto wall = align::SiteWallCorners(site);
    if (!wall || box < 0 || box >= static_cast<int>(site.boxes.size()) || width <= 0 || height <= 0)
        return kOneBoxMarkerShare;
    const double wallWidth = (*wall)[1].x - (*wall)[0].x, wallHeight = (*wall)[3].y - (*wall)[0].y;
    if (wallWidth <= 0 || wallHeight <= 0) return kOneBoxMarkerShare;
    // Camera pixels a wall unit: along the wall's top edge where the site says the camera sees
    // it, else as a wall filling 80 % of the camera.
    double scale = 0;
    // Both a failed result and a result holding no map lead to the estimate below.
    if (const auto toCamera = align::SiteWallToCamera(site); toCamera && *toCamera) {
        const align::TPoint a = (*toCamera)->Apply((*wall)[0]), b = (*toCamera)->Apply((*wall)[1]);
        scale = std::hypot(b.x - a.x, b.y - a.y) / wallWidth;
    } else {
        const auto& camera = site.camera;
        const double w = camera && camera->width > 0 ? camera->width : 1920;
        const double h = camera && camera->height > 0 ? camera->height : 1080;
        scale = 0.8 * std::min(w / wallWidth, h / wallHeight);
    }
    // The picture fills its place: the narrowest of the box's places shows it smallest.
    double narrowest = std::numeric_limits<double>::max();
    for (const auto& [output, r] : site.boxes[static_cast<std::size_t>(box)].wall)
        if (r.width > 0) narrowest = std::min(narrowest, double(r.width));
    // A projective map can send a corner to infinity, and a box may have no place of positive
    // width; neither gives a usable size.
    if (!std::isfinite(scale) || scale <= 0 || narrowest == std::numeric_limits<double>::max())
        return kOneBoxMarkerShare;
    const double seenPerPatternPixel = narrowest / width * scale;
    const double share = kWanted / seenPerPatternPixel / std::min(width, height);
    return std::clamp(share, kOneBoxMarkerShare, kLargest);
}

TStatus SiteFitsMarkers(const TSite& site) {
    if (site.boxes.size() > static_cast<std::size_t>(kSiteMarkerBoxes)) return Beyond(site);
    return {};
}

}  // namespace trevok::camera
