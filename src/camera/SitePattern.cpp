#include "camera/SitePattern.h"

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

TStatus SiteFitsMarkers(const TSite& site) {
    if (site.boxes.size() > static_cast<std::size_t>(kSiteMarkerBoxes)) return Beyond(site);
    return {};
}

}  // namespace trevok::camera
