#include "camera/TestPattern.h"

#include <algorithm>
#include <opencv2/aruco.hpp>
#include <opencv2/imgproc.hpp>
#include <string>

namespace trevok::camera {

align::TPoint TPatternLayout::CornerInMarker(align::Corner c, double insetBySide) {
    // The marker is a square of `side` pixels `inset` away from both edges, so the corner
    // lies insetBySide marker sides beyond the marker's outer corner.
    return c == align::Corner::TopLeft ? align::TPoint{-insetBySide, -insetBySide}
                                       : align::TPoint{1 + insetBySide, -insetBySide};
}

TPatternLayout PatternLayout(cv::Size size, double markerShare) {
    TPatternLayout l;
    const int shorter = std::min(size.width, size.height);
    // A fifth of the shorter side: large enough for a camera across the room, and inset by
    // 30 % of it (about 5 % of a 16:9 picture's height) so overscan cannot cut it. A site's
    // boxes may ask for larger ones (SiteMarkerShare).
    const int side = static_cast<int>(shorter * std::clamp(markerShare, 0.05, 0.45));
    l.side = std::max(30, side / 30 * 30);  // whole cells, and an inset of exactly 0.3
    l.inset = l.side * 3 / 10;
    return l;
}

std::vector<double> MarkerGaps(cv::Size size) {
    std::vector<double> gaps;
    const int shorter = std::min(size.width, size.height);
    for (int side = 30; side <= shorter * 0.45; side += 30) {
        const TPatternLayout l = PatternLayout(size, (side + 0.5) / shorter);
        gaps.push_back(double(size.width - 2 * l.inset - l.side) / l.side);
    }
    return gaps;
}

TResult<cv::Mat> MakeTestPattern(cv::Size size, int box, double markerShare) {
    if (size.width < 160 || size.height < 90 || size.width > 16384 || size.height > 16384)
        return TError{TErrorKind::Invalid, "pattern size must be from 160 x 90 to 16384 x 16384"};
    if (box < 0 || box >= kSiteMarkerBoxes)
        return TError{TErrorKind::Invalid, "the markers cover boxes 1 to " +
                                               std::to_string(kSiteMarkerBoxes) + ", not box " +
                                               std::to_string(box + 1)};
    const TPatternLayout l = PatternLayout(size, markerShare);
    // Dark, so that where projectors overlap a neighbour's picture adds next to no light to
    // this one's markers: a light picture's edge running across a marker shifts it.
    cv::Mat pattern(size, CV_8UC1, cv::Scalar(0));
    const int border = std::max(2, l.side / 12);
    cv::rectangle(pattern, cv::Rect(0, 0, size.width, size.height), cv::Scalar(64), border * 2);
    const auto dictionary = cv::aruco::getPredefinedDictionary(cv::aruco::DICT_4X4_50);
    cv::Mat marker;
    const int quiet = l.side / 6;  // one cell of white around the marker, for the detector
    for (int corner : {kTopLeftMarker, kTopRightMarker}) {
        cv::aruco::drawMarker(dictionary, 2 * box + corner, l.side, marker, 1);
        const int x = corner == kTopLeftMarker ? l.inset : size.width - l.inset - l.side;
        cv::rectangle(pattern,
                      cv::Rect(x - quiet, l.inset - quiet, l.side + 2 * quiet, l.side + 2 * quiet),
                      cv::Scalar(255), cv::FILLED);
        marker.copyTo(pattern(cv::Rect(x, l.inset, l.side, l.side)));
    }
    return pattern;
}

}  // namespace trevok::camera
