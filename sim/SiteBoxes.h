#pragma once
// Every box of a site served at once, each on a pseudo-terminal published at its `port` path,
// as trevok-box-sim --site does for the site's emulated wall.
#include <memory>
#include <string>
#include <vector>

#include "PtyBoxServer.h"
#include "device/Result.h"
#include "files/SiteFile.h"
#include "sim/WallValues.h"

namespace trevok::sim {

// Where a box's link goes: its port as the serial layer opens it. Refused for a port that is
// no path (a network port) and for a path that is there already and is not a link an earlier
// run of ours left behind (one to a pseudo-terminal that is gone): such a file is never
// replaced.
[[nodiscard]] TResult<std::string> SiteLinkPath(const TSiteBox& box);

class TSiteBoxes {
public:
    // faultBox: the box the faults hit (empty: every box).
    TSiteBoxes(const TSite& site, const TFaults& faults, const std::string& faultBox);
    ~TSiteBoxes();
    TSiteBoxes(const TSiteBoxes&) = delete;
    TSiteBoxes& operator=(const TSiteBoxes&) = delete;

    // Starts every box at its link; on a refusal none is left running.
    [[nodiscard]] TStatus Start();
    void Stop();
    // The values every box's outputs show now, in the site's order.
    [[nodiscard]] std::vector<TWallValues> Live();
    [[nodiscard]] std::size_t Count() const { return servers_.size(); }
    [[nodiscard]] PtyBoxServer& Server(std::size_t box) { return *servers_.at(box); }
    [[nodiscard]] const std::string& Link(std::size_t box) const { return links_.at(box); }

private:
    std::vector<std::unique_ptr<PtyBoxServer>> servers_;
    std::vector<TSiteBox> boxes_;
    std::vector<std::string> links_;
};

}  // namespace trevok::sim
