#pragma once
// Finds the pattern's markers in a camera picture and, from each marker's four corners,
// the picture corner it is inset from, to a fraction of a pixel.
#include <array>
#include <opencv2/core.hpp>
#include <vector>

#include "align/AlignSeams.h"

namespace trevok::camera {

struct TFoundMarker {
    int id = 0;
    std::array<cv::Point2f, 4> corners;  // the marker's own, as detected
    align::TSighting sighting;           // the picture corner it gives
};

class TMarkerFinder {
public:
    // insetBySide: the pattern's inset over its marker side (PatternLayout); boxes: the
    // markers of boxes 0 .. boxes - 1 are reported, others (a pattern of another site, a
    // neighbouring wall's) are not there for this finder.
    // gaps: the distances, in marker sides, a picture's two markers can have between them
    // (MarkerGaps); with none, each marker gives its corner alone.
    explicit TMarkerFinder(double insetBySide = 0.3, int boxes = 1, std::vector<double> gaps = {});

    // Every pattern marker of those boxes in an 8-bit grey or BGR picture, each sighting
    // saying its box. Outputs of one box show one picture, so a box's marker is seen once an
    // output; a box seen more often than it has outputs is two boxes showing one pattern.
    [[nodiscard]] std::vector<TFoundMarker> Find(const cv::Mat& picture) const;
    [[nodiscard]] static align::TCameraFrame Sightings(const std::vector<TFoundMarker>& found);

private:
    double insetBySide_;
    int boxes_;
    std::vector<double> gaps_;
};

}  // namespace trevok::camera
