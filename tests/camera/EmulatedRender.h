#pragma once
// The emulated wall drawn at values given as the plain renderer takes them, so a test or a
// benchmark can run either wall through the same code.
#include "EmulatedWall.h"
#include "PlainWall.h"

namespace trevok::testwall {

inline cv::Mat RenderEmulated(sim::EmulatedWall& wall, const TPlainValues& v) {
    sim::TWallValues w{};
    for (std::size_t k = 0; k < 4; ++k) w[k] = {v[k][0], v[k][1], v[k][2], v[k][3]};
    return wall.Render(w);
}

}  // namespace trevok::testwall
