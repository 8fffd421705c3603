/*
 * Builds an emulated wall from a site description and can keep a picture file of it up to date.
 * MakeSiteWall makes one test pattern per box, takes the placing of the displays from the site
 * geometry and hands both to the renderer. TSiteWallFile then owns such a wall and, on its own
 * thread, asks for live values, renders the next picture and writes it at a fixed rate until
 * destruction.
 */
#include "EmulatedSiteWall.h"

#include <algorithm>
#include <chrono>

#include "camera/SitePattern.h"
#include "camera/TestPattern.h"

namespace trevok::sim {

namespace {

// The nine numbers are taken row by row: i = 5 lands in row 1, column 2.
cv::Mat ToMat(const align::THomography& h) {
    cv::Mat m(3, 3, CV_64F);
    for (int i = 0; i < 9; ++i) m.at<double>(i / 3, i % 3) = h.h[static_cast<std::size_t>(i)];
    return m;
}

}  // namespace

TSiteWallOptions SiteGeometryOptions(const TWallOptions& options, double margin) {
    TSiteWallOptions o;
    o.seed = options.seed;
    o.margin = margin;
    o.cameraWidth = options.camera.width;
    o.cameraHeight = options.camera.height;
    o.lens = options.lens;
    return o;
}

TResult<EmulatedWall> MakeSiteWall(const TSite& site, const TWallOptions& options, double margin) {
    if (const TStatus fits = camera::SiteFitsMarkers(site); !fits) return fits.Error();
    const TResult<TSiteWallGeometry> geometry =
        TSiteWallGeometry::Make(site, SiteGeometryOptions(options, margin));
    if (!geometry) return geometry.Error();
    std::vector<cv::Mat> patterns;
    for (std::size_t k = 0; k < site.boxes.size(); ++k) {
        // markersOf can give a box another box's marker number; a box without an entry shows its
        // own index.
        const auto shows = options.markersOf.find(static_cast<int>(k));
        TResult<cv::Mat> pattern = camera::MakeTestPattern(
            {1920, 1080}, shows != options.markersOf.end() ? shows->second : static_cast<int>(k),
            camera::SiteMarkerShare(site, static_cast<int>(k), 1920, 1080));
        if (!pattern) return pattern.Error();
        patterns.push_back(*std::move(pattern));
    }
    // The geometry counts a raster from its pixels' edges, the renderer from their centres.
    const cv::Mat fromCentres = (cv::Mat_<double>(3, 3) << 1, 0, 0.5, 0, 1, 0.5, 0, 0, 1);
    std::vector<TWallDisplay> displays;
    for (const TSiteDisplay& d : geometry->Displays())
        displays.push_back({d.box, d.output, cv::Size(d.rasterWidth, d.rasterHeight),
                            ToMat(d.rasterToWall) * fromCentres});
    return EmulatedWall::Make(patterns, std::move(displays), ToMat(geometry->WallToCamera()),
                              options);
}

TSiteWallFile::TSiteWallFile(EmulatedWall wall, std::string path,
                             std::function<std::vector<TWallValues>()> live, int fps)
    : wall_(std::move(wall)) {
    // Started in the body, once wall_ and done_ exist. live is called on this thread, so what it
    // reads must be safe to read from there.
    thread_ = std::thread([this, path = std::move(path), live = std::move(live), fps] {
        const auto period = std::chrono::microseconds(1000000 / std::max(fps, 1));
        auto next = std::chrono::steady_clock::now();
        while (!done_) {
            (void)WritePictureByRename(path, wall_.Next(live()));
            // Stepping the deadline rather than sleeping a fixed time keeps slow renders from
            // adding drift; when late, sleep_until returns at once.
            next += period;
            std::this_thread::sleep_until(next);
        }
    });
}

TSiteWallFile::~TSiteWallFile() {
    // The flag must be set before the join, or the loop would not end. The join may wait for a
    // picture in progress and the rest of a period.
    done_ = true;
    thread_.join();
}

}  // namespace trevok::sim
