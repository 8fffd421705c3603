#include "camera/MarkerFinder.h"

#include <algorithm>
#include <cmath>
#include <opencv2/aruco.hpp>
#include <opencv2/imgproc.hpp>
#include <optional>

#include "align/Homography.h"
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

// The camera's lens bends the wall a little, so a marker's own four corners, carried out to
// the picture corner beyond them, miss it by a few hundredths of a pixel: enough to matter
// when a whole wall shares one camera. A picture's two markers lie on one plane's picture, so
// their eight corners fit one projective map once the bend (one radial term about the
// camera picture's centre) is taken out: the bend under which they fit best is the lens's,
// and that map puts each picture corner near points on both sides rather than beyond one
// small marker.
class TLens {
public:
    TLens(cv::Size size, double k)
        : centre_((size.width - 1) / 2.0, (size.height - 1) / 2.0),
          reach2_(centre_.x * centre_.x + centre_.y * centre_.y),
          k_(k) {}
    [[nodiscard]] cv::Point2d Straight(cv::Point2d p) const {
        const cv::Point2d d = p - centre_;
        return centre_ + d * (1 + k_ * d.dot(d) / reach2_);
    }
    [[nodiscard]] std::array<cv::Point2d, 4> Straight(const TFoundMarker& m) const {
        std::array<cv::Point2d, 4> s;
        for (std::size_t k = 0; k < 4; ++k)
            s[k] = Straight(cv::Point2d(m.corners[k].x, m.corners[k].y));
        return s;
    }
    [[nodiscard]] cv::Point2d Bent(cv::Point2d q) const {
        cv::Point2d p = q;
        for (int i = 0; i < 30; ++i) {
            const cv::Point2d d = p - centre_;
            p = centre_ + (q - centre_) / (1 + k_ * d.dot(d) / reach2_);
        }
        return p;
    }

private:
    cv::Point2d centre_;
    double reach2_;
    double k_;
};

align::TPoint ToPoint(cv::Point2d p) { return {p.x, p.y}; }

// A marker's own square: its corners as the detector gives them, (0,0) to (1,1).
const std::array<cv::Point2f, 4> kSquare{cv::Point2f(0, 0), cv::Point2f(1, 0), cv::Point2f(1, 1),
                                         cv::Point2f(0, 1)};

struct TMarkerPair {
    std::size_t left = 0, right = 0;  // a picture's top-left and top-right markers
    double gap = 0;                   // marker sides from the one to the other
};

// Which top-left and top-right markers of a box belong to one picture: the top-right marker
// nearest along the top-left one's rows, when that top-left marker is also the nearest one
// back from it (a picture whose other marker is not seen pairs with no neighbour's), and as
// far along as a pattern puts them (`gaps`: the top-left marker's own map, carried that far,
// only says which).
std::vector<TMarkerPair> PairMarkers(const std::vector<TFoundMarker>& found,
                                     const std::vector<double>& gaps) {
    struct TCandidate {
        std::size_t left, right;
        double along;
    };
    std::vector<TCandidate> candidates;
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (found[i].id % 2 != kTopLeftMarker) continue;
        const cv::Mat toMarker =
            cv::getPerspectiveTransform(found[i].corners.data(), kSquare.data());
        for (std::size_t j = 0; j < found.size(); ++j) {
            if (found[j].id != found[i].id + 1) continue;
            std::vector<cv::Point2f> at{found[j].corners[0]}, in;
            cv::perspectiveTransform(at, in, toMarker);
            if (in[0].x > 1.5f && std::abs(in[0].y) < 0.5f) candidates.push_back({i, j, in[0].x});
        }
    }
    std::vector<TMarkerPair> pairs;
    for (const TCandidate& c : candidates) {
        const bool nearest = std::none_of(candidates.begin(), candidates.end(), [&](const auto& o) {
            return (o.left == c.left || o.right == c.right) && o.along < c.along;
        });
        const auto gap = std::min_element(gaps.begin(), gaps.end(), [&c](double a, double b) {
            return std::abs(a - c.along) < std::abs(b - c.along);
        });
        if (nearest && gap != gaps.end() && std::abs(*gap - c.along) < 0.15)
            pairs.push_back({c.left, c.right, *gap});
    }
    return pairs;
}

// One picture's map from its top-left marker's square (the top-right marker `gap` sides
// along) to the straightened camera, through both markers' corners.
struct TPictureMap {
    align::THomography map;
    double off = 0;  // mean squared distance of the corners from the map's
};

std::optional<TPictureMap> FitPicture(const std::array<cv::Point2d, 4>& left,
                                      const std::array<cv::Point2d, 4>& right, double gap) {
    std::vector<align::TPointPair> all;
    for (std::size_t k = 0; k < 4; ++k) {
        all.push_back({{kSquare[k].x, kSquare[k].y}, ToPoint(left[k])});
        all.push_back({{kSquare[k].x + gap, kSquare[k].y}, ToPoint(right[k])});
    }
    const auto map = align::FitHomography(all);
    if (!map) return std::nullopt;
    double off = 0;
    for (const align::TPointPair& p : all) {
        const align::TPoint q = map->Apply(p.from);
        off += (q.x - p.to.x) * (q.x - p.to.x) + (q.y - p.to.y) * (q.y - p.to.y);
    }
    return TPictureMap{*map, off / 8};
}

// The lens's bend under which each pair's eight corners fit one picture's map best.
double FitBend(const std::vector<TFoundMarker>& found, const std::vector<TMarkerPair>& pairs,
               cv::Size size) {
    auto cost = [&](double k) {
        const TLens lens(size, k);
        double sum = 1e-3 * k * k;  // no bend where the pictures cannot tell
        for (const TMarkerPair& p : pairs)
            if (const auto m =
                    FitPicture(lens.Straight(found[p.left]), lens.Straight(found[p.right]), p.gap))
                sum += m->off;
        return sum;
    };
    // The fit's error grows with the square of a wrong bend: a parabola through three
    // bends, then through three closer around its lowest point.
    double best = 0;
    for (const double step : {0.15, 0.02, 0.003}) {
        const double centre = best;
        const double below = cost(centre - step), at = cost(centre), above = cost(centre + step);
        const double curve = below + above - 2 * at;
        if (curve <= 0) {
            best = below < at && below < above ? centre - step
                   : above < at                ? centre + step
                                               : centre;
            continue;
        }
        best = centre + step * std::clamp((below - above) / (2 * curve), -1.0, 1.0);
    }
    return std::clamp(best, -0.3, 0.3);
}

}  // namespace

TMarkerFinder::TMarkerFinder(double insetBySide, int boxes, std::vector<double> gaps)
    : insetBySide_(insetBySide),
      boxes_(std::clamp(boxes, 1, kSiteMarkerBoxes)),
      gaps_(std::move(gaps)) {}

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
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (ids[i] < 0 || ids[i] >= 2 * boxes_) continue;
        TFoundMarker m;
        m.id = ids[i];
        std::copy(corners[i].begin(), corners[i].end(), m.corners.begin());
        // Refined from the contour's corners, then once more from the refined ones, so that
        // the sides are sampled along where they are; a marker whose sides cannot be found is
        // not reported in this picture rather than reported from another estimate.
        if (!RefineByEdges(fine, m.corners) || !RefineByEdges(fine, m.corners)) continue;
        m.sighting = {
            ids[i] % 2 == kTopLeftMarker ? align::Corner::TopLeft : align::Corner::TopRight,
            {},
            ids[i] / 2};
        found.push_back(m);
    }

    const std::vector<TMarkerPair> pairs = PairMarkers(found, gaps_);
    const TLens lens(grey.size(), pairs.empty() ? 0.0 : FitBend(found, pairs, grey.size()));
    std::vector<bool> placed(found.size(), false);
    for (const TMarkerPair& p : pairs) {
        const auto picture =
            FitPicture(lens.Straight(found[p.left]), lens.Straight(found[p.right]), p.gap);
        // Two pictures taken for one miss by pixels; noise by hundredths.
        if (!picture || picture->off > 0.3 * 0.3) continue;
        // The top-right marker's square is `gap` sides along the top-left one's.
        const align::TPoint right =
            TPatternLayout::CornerInMarker(align::Corner::TopRight, insetBySide_);
        const align::TPoint tl = picture->map.Apply(
            TPatternLayout::CornerInMarker(align::Corner::TopLeft, insetBySide_));
        const align::TPoint tr = picture->map.Apply({right.x + p.gap, right.y});
        const cv::Point2d a = lens.Bent({tl.x, tl.y}), b = lens.Bent({tr.x, tr.y});
        found[p.left].sighting.at = {a.x, a.y};
        found[p.right].sighting.at = {b.x, b.y};
        placed[p.left] = placed[p.right] = true;
    }
    std::vector<TFoundMarker> kept;
    for (std::size_t i = 0; i < found.size(); ++i) {
        TFoundMarker& m = found[i];
        if (!placed[i]) {
            // A marker alone: the whole picture goes through one projective map on its way to
            // the camera, so the marker's own map carries its inset corner too.
            std::vector<align::TPointPair> own;
            const auto s = lens.Straight(m);
            for (std::size_t k = 0; k < 4; ++k)
                own.push_back({{kSquare[k].x, kSquare[k].y}, ToPoint(s[k])});
            const auto h = align::FitHomography(own);
            if (!h) continue;
            const align::TPoint c =
                h->Apply(TPatternLayout::CornerInMarker(m.sighting.corner, insetBySide_));
            const cv::Point2d at = lens.Bent({c.x, c.y});
            m.sighting.at = {at.x, at.y};
        }
        kept.push_back(m);
    }
    found = std::move(kept);
    return found;
}

align::TCameraFrame TMarkerFinder::Sightings(const std::vector<TFoundMarker>& found) {
    align::TCameraFrame f;
    for (const TFoundMarker& m : found) f.sightings.push_back(m.sighting);
    return f;
}

}  // namespace trevok::camera
