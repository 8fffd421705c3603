#pragma once
// The emulated wall of a site: the emulated wall's renderer over the site wall's geometry,
// every box showing its own pattern.
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "EmulatedWall.h"
#include "files/SiteFile.h"
#include "sim/SiteWallGeometry.h"

namespace trevok::sim {

// The geometry a site wall of these options stands on (seed, camera, lens; margin: the share
// of its place a raster reaches beyond each side).
[[nodiscard]] TSiteWallOptions SiteGeometryOptions(const TWallOptions& options, double margin);

// Invalid for a site beyond the markers or one that places no output.
[[nodiscard]] TResult<EmulatedWall> MakeSiteWall(const TSite& site, const TWallOptions& options,
                                                 double margin);

// What a camera sees of a site's wall, written to a picture file (by rename) from the boxes'
// live values, every 1000 / fps ms on a thread of its own, until destroyed: a camera for the
// window's tests and its screenshot, as trevok-box-sim --site --camera-out is for a user.
class TSiteWallFile {
public:
    TSiteWallFile(EmulatedWall wall, std::string path,
                  std::function<std::vector<TWallValues>()> live, int fps = 25);
    ~TSiteWallFile();
    TSiteWallFile(const TSiteWallFile&) = delete;
    TSiteWallFile& operator=(const TSiteWallFile&) = delete;

private:
    EmulatedWall wall_;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

}  // namespace trevok::sim
