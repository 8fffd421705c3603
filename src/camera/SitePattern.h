#pragma once
// Which markers a box of a site shows: box k of the site's list shows the pattern of marker
// box k, so the pattern, the emulated wall and the run agree without a table of their own.
#include <string_view>

#include "device/Result.h"
#include "files/SiteFile.h"

namespace trevok::camera {

// The boxes the markers cover: DICT_4X4_50, two markers a box.
inline constexpr int kSiteMarkerBoxes = 25;

// A pattern's marker side as a share of its shorter side: one box's outputs fill much of the
// camera's picture, and a fifth keeps its markers clear of overscan.
inline constexpr double kOneBoxMarkerShare = 0.2;

// The marker share for box `box`'s pattern (width x height pixels): a wall of many boxes is
// seen from further away, so its markers are drawn about 40 camera pixels wide where the site
// file places the wall (by its camera's wall corners or points, else filling 80 % of its
// camera, 1920 x 1080 when it names none), between a fifth and two fifths. Sides much larger than
// that carry the lens's bending into the corner found beyond the marker; much smaller ones are read
// too coarsely.
[[nodiscard]] double SiteMarkerShare(const TSite& site, int box, int width, int height);

// The marker box of the named box; refused for a name the site does not have and for a box
// beyond the markers (the message names the first box without markers of its own).
[[nodiscard]] TResult<int> SiteMarkerBox(const TSite& site, std::string_view name);
// Refused when the site has more boxes than markers, naming the first without.
[[nodiscard]] TStatus SiteFitsMarkers(const TSite& site);

}  // namespace trevok::camera
