#include "camera/MarkerFinder.h"

#include <algorithm>
#include <cmath>
#include <opencv2/aruco.hpp>
#include <opencv2/imgproc.hpp>

#include "camera/TestPattern.h"

namespace trevok::camera {

namespace {

float Sample(const cv::Mat& img, cv::Point2f p) {
    const int x = static_cast<int>(std::floor(p.x)), y = static_cast<int>(std::floor(p.y));
    if (x < 0 || y < 0 || x + 1 >= img.cols || y + 1 >= img.rows) return -1;
    const float fx = p.x - x, fy = p.y - y;
    const float* r0 = img.ptr<float>(y);
    const float* r1 = img.ptr<float>(y + 1);
    return (r0[x] * (1 - fx) + r0[x + 1] * fx) * (1 - fy) +
           (r1[x] * (1 - fx) + r1[x + 1] * fx) * fy;
}

// The detector's corners sit where its contour ran, a fraction of a pixel inside the marker
// after blur. A straight edge stays straight under the projection, so each side is found
// again as the line through the steepest points across it, and the corners as where the
// lines meet.
bool RefineByEdges(const cv::Mat& img, std::array<cv::Point2f, 4>& corners) {
    const cv::Point2f centre = (corners[0] + corners[1] + corners[2] + corners[3]) * 0.25f;
    std::array<cv::Vec4f, 4> lines;
    for (int i = 0; i < 4; ++i) {
        const cv::Point2f a = corners[static_cast<std::size_t>(i)];
        const cv::Point2f b = corners[static_cast<std::size_t>((i + 1) % 4)];
        const float length = static_cast<float>(cv::norm(b - a));
        if (length < 12) return false;
        const cv::Point2f d = (b - a) / length;
        cv::Point2f n(-d.y, d.x);
        if ((a - centre).dot(n) < 0) n = -n;  // outwards
        // Half a cell at most, so the search stays off the bits inside the border.
        const float reach = std::min(3.0f, length / 12);
        constexpr float kStep = 0.25f;
        const int count = static_cast<int>(2 * reach / kStep) + 1;
        std::vector<float> profile(static_cast<std::size_t>(count));
        std::vector<cv::Point2f> edge;
        for (float t = 0.1f * length; t <= 0.9f * length; t += 0.25f) {
            const cv::Point2f p = a + d * t;
            bool inside = true;
            for (int k = 0; k < count; ++k) {
                profile[static_cast<std::size_t>(k)] = Sample(img, p + n * (-reach + k * kStep));
                inside = inside && profile[static_cast<std::size_t>(k)] >= 0;
            }
            if (!inside) return false;
            const float dark = (profile[0] + profile[1] + profile[2]) / 3;
            const float light = (profile[static_cast<std::size_t>(count - 1)] +
                                 profile[static_cast<std::size_t>(count - 2)] +
                                 profile[static_cast<std::size_t>(count - 3)]) /
                                3;
            // The edge's place from the area between the profile and the light level: the
            // sum over the samples moves by exactly the shift of the edge, at whatever phase
            // the edge has to the pixel grid, where a crossing read off between samples
            // locks onto the pixels by a tenth of one or more.
            if (light - dark < 20) continue;
            float area = 0;
            for (int k = 0; k < count; ++k)
                area += (light - profile[static_cast<std::size_t>(k)]) / (light - dark);
            const float at = -reach + (area - 0.5f) * kStep;
            if (at > -reach && at < reach) edge.push_back(p + n * at);
        }
        if (edge.size() < 12) return false;
        cv::fitLine(edge, lines[static_cast<std::size_t>(i)], cv::DIST_HUBER, 0, 0.01, 0.01);
    }
    std::array<cv::Point2f, 4> refined;
    for (int i = 0; i < 4; ++i) {
        // Corner i is where side i-1 meets side i.
        const cv::Vec4f& l1 = lines[static_cast<std::size_t>((i + 3) % 4)];
        const cv::Vec4f& l2 = lines[static_cast<std::size_t>(i)];
        const float cross = l1[0] * l2[1] - l1[1] * l2[0];
        if (std::abs(cross) < 1e-3f) return false;
        const float t = ((l2[2] - l1[2]) * l2[1] - (l2[3] - l1[3]) * l2[0]) / cross;
        refined[static_cast<std::size_t>(i)] = {l1[2] + t * l1[0], l1[3] + t * l1[1]};
        if (cv::norm(refined[static_cast<std::size_t>(i)] - corners[static_cast<std::size_t>(i)]) >
            3)
            return false;
    }
    corners = refined;
    return true;
}

}  // namespace

TMarkerFinder::TMarkerFinder(double insetBySide, int boxes)
    : insetBySide_(insetBySide), boxes_(std::clamp(boxes, 1, kSiteMarkerBoxes)) {}

std::vector<TFoundMarker> TMarkerFinder::Find(const cv::Mat& picture) const {
    cv::Mat grey = picture;
    if (picture.channels() == 3) cv::cvtColor(picture, grey, cv::COLOR_BGR2GRAY);
    if (picture.channels() == 4) cv::cvtColor(picture, grey, cv::COLOR_BGRA2GRAY);
    static const auto dictionary = cv::aruco::getPredefinedDictionary(cv::aruco::DICT_4X4_50);
    const auto params = cv::aruco::DetectorParameters::create();
    // The detector's own corners, as its contour ran: its sub-pixel search looks for the
    // strongest corner in a window, and on a small or noisy marker that is now the marker's
    // corner, now a bit cell's corner beside it, pictures apart. The sides are refined below.
    params->cornerRefinementMethod = cv::aruco::CORNER_REFINE_NONE;
    std::vector<std::vector<cv::Point2f>> corners;
    std::vector<int> ids;
    cv::aruco::detectMarkers(grey, dictionary, corners, ids, params);

    cv::Mat fine;
    grey.convertTo(fine, CV_32F);
    std::vector<TFoundMarker> found;
    const std::array<cv::Point2f, 4> square{cv::Point2f(0, 0), cv::Point2f(1, 0), cv::Point2f(1, 1),
                                            cv::Point2f(0, 1)};
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (ids[i] < 0 || ids[i] >= 2 * boxes_) continue;
        TFoundMarker m;
        m.id = ids[i];
        std::copy(corners[i].begin(), corners[i].end(), m.corners.begin());
        // Refined from the contour's corners, then once more from the refined ones, so that
        // the sides are sampled along where they are; a marker whose sides cannot be found is
        // not reported in this picture rather than reported from another estimate.
        if (!RefineByEdges(fine, m.corners) || !RefineByEdges(fine, m.corners)) continue;
        const auto corner =
            ids[i] % 2 == kTopLeftMarker ? align::Corner::TopLeft : align::Corner::TopRight;
        const align::TPoint inMarker = TPatternLayout::CornerInMarker(corner, insetBySide_);
        // The whole picture goes through one projective map on its way to the camera, so the
        // marker's own map carries its inset corner too.
        const cv::Mat h = cv::getPerspectiveTransform(square.data(), m.corners.data());
        std::vector<cv::Point2d> in{{inMarker.x, inMarker.y}}, out;
        cv::perspectiveTransform(in, out, h);
        m.sighting = {corner, {out[0].x, out[0].y}, ids[i] / 2};
        found.push_back(m);
    }
    return found;
}

align::TCameraFrame TMarkerFinder::Sightings(const std::vector<TFoundMarker>& found) {
    align::TCameraFrame f;
    for (const TFoundMarker& m : found) f.sightings.push_back(m.sighting);
    return f;
}

}  // namespace trevok::camera
