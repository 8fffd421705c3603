/*
 * Works out where each placed output of a site lies on the wall and, where possible, the quad of
 * its picture there. The corner values of one index form a quad in output pixels, which is then
 * scaled onto the output's place.
 */
#include "files/SiteWall.h"

#include "device/OutputResolutions.h"
#include "setting/QuadGeometry.h"

namespace trevok {

std::vector<TWallOutput> WallOutputs(const TSite& site, int index) {
    std::vector<TWallOutput> outputs;
    for (const TSiteBox& box : site.boxes) {
        const TResolution r = ResolutionForNumber(box.outputResolution);
        // A box without that index, or without any, gives end(); its outputs are still listed, but
        // with no quad.
        const auto held = index ? box.indices.find(index) : box.indices.begin();
        for (const auto& [output, place] : box.wall) {
            TWallOutput o{box.name, output, place, std::nullopt};
            if (held != box.indices.end()) {
                const auto& v = held->second;
                const auto at = [&](int slot) {
                    return v[static_cast<std::size_t>(ToIndex(CornerField(output, slot)))];
                };
                if (const auto q = QuadFromTopEdge({at(0), at(1)}, {at(2), at(3)})) {
                    // The output's pixels stretched onto its place.
                    const auto wall = [&](QuadPoint p) {
                        // With x 100, width 960 and a picture 1920 wide, p.x 480 gives 100 + 480 *
                        // 960 / 1920 = 340.
                        return TWallPoint{place.x + p.x * double(place.width) / r.width,
                                          place.y + p.y * double(place.height) / r.height};
                    };
                    o.quad = std::array<TWallPoint, 4>{wall(q->topLeft), wall(q->topRight),
                                                       wall(q->lowerRight), wall(q->lowerLeft)};
                }
            }
            outputs.push_back(o);
        }
    }
    return outputs;
}

}  // namespace trevok
