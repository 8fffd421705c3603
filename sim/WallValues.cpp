/*
 * Copies the two top corners of each of the four outputs out of an emulated box, all from the
 * index the box calls live.
 */
#include "WallValues.h"

#include "BoxEmulator.h"

namespace trevok::sim {

TWallValues LiveValues(const BoxEmulator& box) {
    TWallValues v;
    for (int o = 0; o < 4; ++o) {
        auto& c = v[static_cast<std::size_t>(o)];
        c.tlx = box.Value(box.LiveIndex(), CornerSlot(o, 'X'));
        c.tly = box.Value(box.LiveIndex(), CornerSlot(o, 'Y'));
        c.trx = box.Value(box.LiveIndex(), CornerSlot(o, 'U'));
        c.try_ = box.Value(box.LiveIndex(), CornerSlot(o, 'V'));
    }
    return v;
}

}  // namespace trevok::sim
