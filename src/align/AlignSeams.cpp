/*
 * Maps output corners to field positions and message names.
 */
#include "align/AlignSeams.h"

namespace trevok::align {

// Four fields per output, X before Y: output 2's top-right X is 4 + 2 = 6.
Field XField(int output, Corner c) {
    return FieldAt((output - 1) * 4 + (c == Corner::TopLeft ? 0 : 2));
}

Field YField(int output, Corner c) { return FieldAt(ToIndex(XField(output, c)) + 1); }

const char* CornerName(Corner c) { return c == Corner::TopLeft ? "top-left" : "top-right"; }

}  // namespace trevok::align
