// A whole wall aligned by one camera, start to finish: seeded site walls of 4 boxes x 4
// outputs in two rows, targets from the wall's corners as the camera sees them, each box an
// emulated box behind a link that runs the real operations (every move a real-time frame
// with its pause), the camera's sightings computed from the wall's geometry (1920 x 1080, 30
// pictures a second, two pictures late, 0.05 pixels of noise). Prints
//   site-align: runs=50 converged=N worst_units=X median_rounds=N median_s=S one_box_s=S ratio=R
// converged: the run says every corner is on its target and each is within one unit of the
// values that put it there (from the wall's own geometry); worst_units: the largest such
// distance of any corner of any run; one_box_s: the median of the same walls with only the
// first box aligned (4 outputs); ratio: median_s / one_box_s.
//
// Time is counted on the run's own clock, not the machine's, so a loaded machine does not
// change it: from the first picture on, each picture takes 1/30 s, and the moves sent before
// a picture take the longest of the boxes' lines (each box sends on its own line at the same
// time): its frames at 115200 baud (12 bytes, 10 bits each) plus the real-time pauses the
// sender makes. `bench_site_align RUNS` runs fewer walls.
//
// `bench_site_align --rendered RUNS`: the same walls with pictures instead of computed
// sightings: the camera module renders what the camera sees of the wall (as
// trevok-box-sim --site --camera-out does: blur, light, noise, lens, two pictures late) and
// its marker finder reads the corners from them, as trevok-cli site align does.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "camera/CameraModuleLoader.h"
#include "site/WallRig.h"

namespace {

using namespace trevok;
using namespace trevok::site;
using namespace trevok::site::testing;

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct TRun {
    bool converged = false;
    double worstUnits = 0;
    int rounds = 0;
    double seconds = 0;
};

// The corners every box shows now, in the site's order, as the emulated wall reads them.
std::vector<sim::TWallValues> LiveValues(WallRig& wall) {
    std::vector<sim::TWallValues> out;
    for (int b = 0; b < static_cast<int>(wall.site.boxes.size()); ++b) {
        const TFieldValues v = BoxValues(wall.Rig(b).box, kIndex);
        const auto at = [&](Field f) { return v[std::size_t(ToIndex(f))]; };
        sim::TWallValues w{};
        for (int o = 1; o <= 4; ++o)
            w[std::size_t(o - 1)] = {
                at(align::XField(o, Corner::TopLeft)), at(align::YField(o, Corner::TopLeft)),
                at(align::XField(o, Corner::TopRight)), at(align::YField(o, Corner::TopRight))};
        out.push_back(w);
    }
    return out;
}

// Pictures of the wall rendered by the camera module, their corners found by its marker
// finder; the benchmark's clock ticks before each.
class RenderedCamera final : public align::IMarkerCamera {
public:
    RenderedCamera(WallRig& wall, std::uint64_t seed) {
        const TResult<camera::ICameraModule*> loaded = camera::CameraModule();
        if (!loaded) throw std::runtime_error(loaded.Error().text);
        camera::ICameraModule& module = **loaded;
        sim::TWallOptions o;
        o.camera = {1920, 1080};
        o.seed = seed;
        o.latency = 2;
        TResult<std::unique_ptr<camera::ISiteWall>> made = module.MakeSiteWall(wall.site, o, 0.10);
        if (!made) throw std::runtime_error(made.Error().text);
        source_ = module.SiteWallCamera(*std::move(made), [&wall] { return LiveValues(wall); });
        markers_ = module.MarkerCamera(*source_, camera::TPictureSize{1920, 1080}, {},
                                       static_cast<int>(wall.site.boxes.size()));
    }
    std::function<void()> beforePicture;
    std::optional<align::TCameraFrame> NextFrame(int timeoutMs) override {
        if (beforePicture) beforePicture();
        return markers_->NextFrame(timeoutMs);
    }

private:
    std::unique_ptr<camera::IPictureSource> source_;
    std::unique_ptr<align::IMarkerCamera> markers_;
};

TRun RunWall(std::uint64_t seed, bool oneBox, bool rendered) {
    WallRig wall(4, 4, seed, 8);
    if (rendered) {  // the rendered wall's lens bends the corners' truth too
        sim::TSiteWallOptions o;
        o.seed = seed;
        o.lens = sim::TWallOptions{}.lens;
        wall.UseGeometry(o);
    }
    wall.UseWallCorners();
    WallCamera computed(wall, 0.05, 2, seed);
    std::unique_ptr<RenderedCamera> pictures;
    if (rendered) pictures = std::make_unique<RenderedCamera>(wall, seed);
    // The run's clock.
    double ms = 0;
    bool started = false;
    std::map<const OperationRig*, std::pair<std::size_t, std::size_t>> counted;
    const std::function<void()> clock = [&] {
        double longest = 0;
        for (const auto& [port, rig] : wall.rigs) {
            auto& [pauses, frames] = counted[rig.get()];
            double line = 0;
            for (std::size_t i = pauses; i < rig->pause.pauses.size(); ++i)
                line += rig->pause.pauses[i];
            line += double(rig->port.written.size() - frames) * 12 * 10 * 1000 / 115200;
            pauses = rig->pause.pauses.size();
            frames = rig->port.written.size();
            longest = std::max(longest, line);
        }
        if (started) ms += longest;
        started = true;
        ms += 1000.0 / 30;
    };
    computed.beforePicture = clock;
    if (pictures) pictures->beforePicture = clock;
    TWallAlignRequest request;
    request.site = wall.site;
    request.index = kIndex;
    if (oneBox) request.boxes = {"a"};
    TWallAlignRig rig;
    rig.camera = pictures ? static_cast<align::IMarkerCamera*>(pictures.get()) : &computed;
    rig.makeLink = wall.Links();
    rig.pump = [] {
        if (tCurrent) tCurrent->Pump();
    };
    const TWallAlignOutcome out = RunWallAlign(request, rig);
    TRun r;
    r.rounds = out.rounds;
    r.seconds = ms / 1000;
    r.converged = out.status == TWallAlignStatus::Done && !out.targets.empty();
    for (const TWallCornerTarget& t : out.targets) {
        const double miss = wall.Miss(t);
        r.worstUnits = std::max(r.worstUnits, miss);
        if (miss > 1.0) r.converged = false;
    }
    if (!r.converged)
        std::fprintf(stderr, "seed %llu%s: worst %.2f units: %s\n",
                     static_cast<unsigned long long>(seed), oneBox ? " (one box)" : "",
                     r.worstUnits, out.message.c_str());
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    const bool rendered = argc > 1 && std::string(argv[1]) == "--rendered";
    const int first = rendered ? 2 : 1;
    const int runs = argc > first ? std::max(1, std::atoi(argv[first])) : 50;
    int converged = 0;
    double worst = 0;
    std::vector<double> rounds, seconds, oneBox;
    for (int i = 1; i <= runs; ++i) {
        const TRun all = RunWall(std::uint64_t(i), false, rendered);
        const TRun one = RunWall(std::uint64_t(i), true, rendered);
        converged += all.converged;
        worst = std::max(worst, all.worstUnits);
        rounds.push_back(all.rounds);
        seconds.push_back(all.seconds);
        oneBox.push_back(one.seconds);
    }
    const double median = Median(seconds), one = Median(oneBox);
    std::printf(
        "site-align: runs=%d converged=%d worst_units=%.2f median_rounds=%.0f median_s=%.1f "
        "one_box_s=%.1f ratio=%.2f\n",
        runs, converged, worst, Median(rounds), median, one, one > 0 ? median / one : 0.0);
    return 0;
}
