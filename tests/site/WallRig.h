#pragma once
// A seeded site wall in memory for the wall run's tests and benchmark: emulated boxes behind
// links that run the real operations (no serial line), and a camera whose sightings come from
// the wall's geometry and the boxes' values (no pictures).
#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <string>

#include "SiteWallGeometry.h"
#include "operations/OperationRig.h"
#include "operations/OperationTestSupport.h"
#include "site/RigLink.h"
#include "site/SiteAlign.h"

namespace trevok::site::testing {

using align::Corner;
using align::TPoint;
using trevok::testing::BoxValues;
using trevok::testing::OperationRig;
using trevok::testing::PutIntoBox;

inline constexpr int kIndex = 3;

// A seeded site wall: boxes of two outputs each, a row of the wall per box; every box starts
// with its pictures where a display without error would show them on their places.
struct WallRig {
    std::map<std::string, std::unique_ptr<OperationRig>> rigs;  // by port
    TSite site{"Hall", {}};
    std::unique_ptr<sim::TSiteWallGeometry> geometry;

    // perRow: outputs in a row of the wall, counted across boxes (0: a row per box).
    WallRig(int boxes, int outputs, std::uint64_t seed, int perRow = 0) {
        if (perRow == 0) perRow = outputs;
        for (int b = 0; b < boxes; ++b) {
            TSiteBox box;
            box.name = std::string(1, char('a' + b));
            box.port = "/dev/wall-" + box.name;
            TFieldValues v = trevok::testing::SampleValues(b);
            for (int o = 1; o <= outputs; ++o) {
                const int at = b * outputs + o - 1;
                box.wall[o] = {at % perRow * 1920, at / perRow * 1080, 1920, 1080};
                // Nominal: the rectangle inside a raster 10 per cent larger on every side.
                v[std::size_t(ToIndex(align::XField(o, Corner::TopLeft)))] = 160;
                v[std::size_t(ToIndex(align::YField(o, Corner::TopLeft)))] = 90;
                v[std::size_t(ToIndex(align::XField(o, Corner::TopRight)))] = 1760;
                v[std::size_t(ToIndex(align::YField(o, Corner::TopRight)))] = 90;
            }
            SetSiteIndexValues(box, kIndex, v);
            auto rig = std::make_unique<OperationRig>();
            PutIntoBox(rig->box, kIndex, v);
            rig->box.SetModel(box.model);
            rig->box.SetOutputMode(box.outputResolution);
            // Shift mode on in the link's setting, over the values the box holds (as a window
            // that read the box has them): the run's moves must not couple the corners.
            PutBackValues(rig->setting, v);
            for (int o = 1; o <= 4; ++o) rig->editors.ShiftModeClick(o, true);
            rigs[box.port] = std::move(rig);
            site.boxes.push_back(box);
        }
        sim::TSiteWallOptions o;
        o.seed = seed;
        UseGeometry(o);
    }

    // The rig's sites place every output, so a refusal is a fault of the rig.
    void UseGeometry(const sim::TSiteWallOptions& o) {
        TResult<sim::TSiteWallGeometry> made = sim::TSiteWallGeometry::Make(site, o);
        if (!made) throw std::logic_error(made.Error().text);
        geometry = std::make_unique<sim::TSiteWallGeometry>(*std::move(made));
    }

    OperationRig& Rig(int box) { return *rigs.at(site.boxes.at(std::size_t(box)).port); }

    void UseWallCorners(TPoint shiftTopLeft = {}) {
        TSiteCamera camera;
        std::array<TSiteCameraPoint, 4> corners{};
        const auto seen = geometry->WallCornersSeen();
        for (std::size_t i = 0; i < 4; ++i) corners[i] = {0, 0, seen[i].x, seen[i].y};
        corners[0].cameraX += shiftTopLeft.x;
        corners[0].cameraY += shiftTopLeft.y;
        camera.wallCorners = corners;
        SetSiteCamera(site, camera);
    }

    TSiteLinkFactory Links() {
        return [this](TLineSink) { return std::make_unique<RigLink>(rigs); };
    }

    // How far the box's values are from those that put the corner on its target, in units.
    double Miss(const TWallCornerTarget& t) {
        const int b = static_cast<int>(FindSiteBox(site, t.box) - site.boxes.data());
        const auto truth = geometry->RasterPoint(b, t.output, t.target);
        const TFieldValues v = BoxValues(Rig(b).box, kIndex);
        const double x = v[std::size_t(ToIndex(align::XField(t.output, t.corner)))];
        const double y = v[std::size_t(ToIndex(align::YField(t.output, t.corner)))];
        return std::max(std::abs(x - truth->x), std::abs(y - truth->y));
    }
};

// Sightings computed from the wall's geometry and the boxes' values, a picture late, with a
// little noise.
class WallCamera final : public align::IMarkerCamera {
public:
    explicit WallCamera(WallRig& wall, double noisePx = 0.02, int latency = 1,
                        std::uint64_t seed = 7)
        : wall_(wall), latency_(latency), rng_(seed), noise_(0.0, noisePx) {}
    std::map<int, int> showsAs;  // box -> the box whose markers it shows
    std::set<int> hidden;        // boxes out of view
    int pictures = 0;
    std::function<void()> beforePicture;  // the benchmark's clock

    std::optional<align::TCameraFrame> NextFrame(int) override {
        if (beforePicture) beforePicture();
        ++pictures;
        align::TCameraFrame f;
        for (std::size_t b = 0; b < wall_.site.boxes.size(); ++b) {
            const int box = static_cast<int>(b);
            if (hidden.count(box)) continue;
            const TFieldValues v = BoxValues(wall_.Rig(box).box, kIndex);
            for (const auto& [o, place] : wall_.site.boxes[b].wall) {
                for (Corner c : {Corner::TopLeft, Corner::TopRight}) {
                    const auto at = wall_.geometry->CameraPoint(
                        box, o, v[std::size_t(ToIndex(align::XField(o, c)))],
                        v[std::size_t(ToIndex(align::YField(o, c)))]);
                    const int shows = showsAs.count(box) ? showsAs[box] : box;
                    f.sightings.push_back({c, {at->x + noise_(rng_), at->y + noise_(rng_)}, shows});
                }
            }
        }
        inFlight_.push_back(f);
        if (inFlight_.size() > std::size_t(latency_) + 1) inFlight_.pop_front();
        return inFlight_.front();
    }

private:
    WallRig& wall_;
    int latency_;
    std::deque<align::TCameraFrame> inFlight_;
    std::mt19937_64 rng_;
    std::normal_distribution<double> noise_;
};

}  // namespace trevok::site::testing
