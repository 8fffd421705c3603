#pragma once
// The wall of a site: every placed output of every box, with its picture quad (as the diagram
// draws it for one box) carried from the output's pixels to its place on the wall.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "files/SiteFile.h"

namespace trevok {

struct TWallPoint {
    double x = 0, y = 0;
};

struct TWallOutput {
    std::string box;
    int output = 1;  // 1..4
    TWallPlace place;
    // Top-left, top-right, lower-right, lower-left; none when the box holds no index or the
    // corners coincide.
    std::optional<std::array<TWallPoint, 4>> quad;
};

// index: the memory index whose corners are drawn; 0 takes each box's lowest.
std::vector<TWallOutput> WallOutputs(const TSite& site, int index = 0);

}  // namespace trevok
