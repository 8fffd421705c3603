#pragma once
// Where the corners of a site's pictures belong in the camera's view: the homography from the
// wall (the site's `wall` rectangles) to the camera, from the site's camera member or fitted
// to where the pictures stand.
#include <optional>
#include <vector>

#include "align/Homography.h"
#include "device/Result.h"
#include "files/SiteFile.h"

namespace trevok::align {

// The bounding box of every output's rectangle of the site: top-left, top-right,
// bottom-right, bottom-left; nothing when no output is placed.
[[nodiscard]] std::optional<std::array<TPoint, 4>> SiteWallCorners(const TSite& site);

// Wall -> camera from the camera member's wall corners or points; nothing when the site gives
// neither; refused when they fix no map (points on one line, corners that cross).
[[nodiscard]] TResult<std::optional<THomography>> SiteWallToCamera(const TSite& site);

// Wall -> camera fitted to where picture corners are seen: a homography when the corners lie
// on two or more rows of the wall (different wall y), else a similarity along the row.
[[nodiscard]] TResult<THomography> FitWallToPictures(const std::vector<TPointPair>& wallToSeen);

}  // namespace trevok::align
