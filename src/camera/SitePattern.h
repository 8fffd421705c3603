#pragma once
// Which markers a box of a site shows: box k of the site's list shows the pattern of marker
// box k, so the pattern, the emulated wall and the run agree without a table of their own.
#include <string_view>

#include "device/Result.h"
#include "files/SiteFile.h"

namespace trevok::camera {

// The boxes the markers cover: DICT_4X4_50, two markers a box.
inline constexpr int kSiteMarkerBoxes = 25;

// The marker box of the named box; refused for a name the site does not have and for a box
// beyond the markers (the message names the first box without markers of its own).
[[nodiscard]] TResult<int> SiteMarkerBox(const TSite& site, std::string_view name);
// Refused when the site has more boxes than markers, naming the first without.
[[nodiscard]] TStatus SiteFitsMarkers(const TSite& site);

}  // namespace trevok::camera
