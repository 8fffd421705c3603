#pragma once
// What the camera-assisted alignment sees and moves: numbers only. The camera room
// (src/camera) and the program's setting implement these; tests use fakes.
#include <cstdint>
#include <optional>
#include <vector>

#include "setting/Field.h"

namespace trevok::align {

struct TPoint {
    double x = 0;
    double y = 0;
};

// The pattern carries one marker per top corner; every output may show the same pattern,
// so a sighting says which corner of a picture it is, never which output.
enum class Corner { TopLeft = 0, TopRight = 1 };

struct TSighting {
    Corner corner = Corner::TopLeft;
    TPoint at;    // the picture corner, in camera pixels
    int box = 0;  // which box of a site shows it (its markers' position in the site's list)
};

struct TCameraFrame {
    std::vector<TSighting> sightings;
};

class IMarkerCamera {
public:
    virtual ~IMarkerCamera() = default;
    // The next picture taken after this call, with the picture corners found in it; nothing
    // when no new picture came within timeoutMs.
    [[nodiscard]] virtual std::optional<TCameraFrame> NextFrame(int timeoutMs) = 0;
};

class ICornerMover {
public:
    virtual ~ICornerMover() = default;
    virtual std::int32_t Value(Field f) const = 0;
    virtual std::int32_t Minimum(Field f) const = 0;
    virtual std::int32_t Maximum(Field f) const = 0;
    // Sets the field as a bar move would; in the program the box gets it in real time.
    virtual void Move(Field f, std::int32_t value) = 0;
};

// The X and Y fields of an output's corner (output 1..4).
[[nodiscard]] Field XField(int output, Corner c);
[[nodiscard]] Field YField(int output, Corner c);
[[nodiscard]] const char* CornerName(Corner c);  // "top-left", "top-right"

}  // namespace trevok::align
