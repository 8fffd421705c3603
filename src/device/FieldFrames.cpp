/*
 * Turns a setting field into the frame template patched for it. Corners are picked out first, then
 * the loop fields, and whatever remains is handled as a warp field.
 */
#include "device/FieldFrames.h"

namespace trevok {

namespace {

struct TWarpLetters {
    char axis, kind;
};

// The default takes every other field, so callers must have dealt with corners and loop fields
// before.
TWarpLetters WarpLetters(Field f) {
    switch (f) {
        case Field::WRH: return {'H', 'R'};
        case Field::WRV: return {'V', 'R'};
        case Field::WPH: return {'H', 'P'};
        default: return {'V', 'P'};
    }
}

bool IsLoop(Field f) { return f == Field::LR || f == Field::LT; }
char LoopItem(Field f) { return f == Field::LR ? 'R' : 'T'; }

}  // namespace

TCommandFrame& ReadFrameFor(TFrameTemplates& t, Field f) {
    if (IsCorner(f)) return t.CornerRead(CornerLetter(f), OutputLetter(OutputOf(f)));
    if (IsLoop(f)) return t.LoopRead(LoopItem(f));
    const TWarpLetters w = WarpLetters(f);
    // WRH must be the first warp read after a warp write, since the others leave the '+' at
    // position 6.
    return t.WarpRead(w.axis, w.kind, f == Field::WRH);
}

TCommandFrame& WriteFrameFor(TFrameTemplates& t, Field f, std::int32_t v) {
    if (IsCorner(f)) return t.CornerWrite(CornerLetter(f), OutputLetter(OutputOf(f)), v);
    if (IsLoop(f)) return t.LoopWrite(LoopItem(f), v);
    const TWarpLetters w = WarpLetters(f);
    return t.WarpWrite(w.axis, w.kind, v);
}

}  // namespace trevok
