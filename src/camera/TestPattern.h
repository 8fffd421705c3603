#pragma once
// The picture the outputs show while a camera aligns them: a marker inset from the top-left
// and one from the top-right corner, on a plain background with a border.
#include <array>
#include <opencv2/core.hpp>
#include <vector>

#include "align/AlignSeams.h"
#include "camera/SitePattern.h"
#include "device/Result.h"

namespace trevok::camera {

// Marker ids of the two corners (DICT_4X4_50) of box 0; box k of a site shows 2k and 2k + 1,
// so one camera tells the boxes of a wall apart.
inline constexpr int kTopLeftMarker = 0;
inline constexpr int kTopRightMarker = 1;

struct TPatternLayout {
    int side = 0;   // marker side in pattern pixels, whole cells
    int inset = 0;  // from the picture's edges to the marker
    // Where the picture corner lies in the marker's own square, (0,0) to (1,1) being the
    // marker's corners top-left, top-right, bottom-right, bottom-left as detected.
    [[nodiscard]] static align::TPoint CornerInMarker(align::Corner c, double insetBySide);
};

// markerShare: the marker side over the shorter side (SitePattern.h).
[[nodiscard]] TPatternLayout PatternLayout(cv::Size size, double markerShare = kOneBoxMarkerShare);
// The gaps, in marker sides, between a picture's two markers for every marker size a pattern
// of this size can have.
[[nodiscard]] std::vector<double> MarkerGaps(cv::Size size);
// 8-bit grey pattern of the given size (160 x 90 to 16384 x 16384) for box 0 .. 24 of a site;
// Invalid otherwise.
[[nodiscard]] TResult<cv::Mat> MakeTestPattern(cv::Size size, int box = 0,
                                               double markerShare = kOneBoxMarkerShare);

}  // namespace trevok::camera
