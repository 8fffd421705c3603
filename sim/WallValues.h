#pragma once
// What the emulated wall is told: its options and the outputs' corner values. Free of
// OpenCV, so that the programs which only pass these on need not load it.
#include <array>
#include <cstdint>
#include <map>

namespace trevok::sim {

struct TPictureSize {
    int width = 0;
    int height = 0;
};

struct TWallOptions {
    TPictureSize camera{1280, 720};
    std::uint64_t seed = 1;    // projector places, camera pose and noise
    double blur = 0.7;         // Gaussian sigma in camera pixels; 0: none
    double ambient = 25;       // grey levels of room light
    double vignetting = 0.25;  // share of light lost in the picture's corners
    double noise = 2;          // grey levels (standard deviation)
    int latency = 0;           // pictures between a change and the picture showing it
    double lens = -0.04;       // radial distortion (barrel below 0)
    double light = 210;        // grey level of a projector's white
    int outputs = 4;           // projectors on the wall
    // A testing aid of a site's wall: box -> the box whose markers it shows instead of its own.
    std::map<int, int> markersOf;
};

// One output's corner values as the box holds them.
struct TOutputCorners {
    std::int32_t tlx = 0, tly = 0, trx = 1920, try_ = 0;
};
using TWallValues = std::array<TOutputCorners, 4>;

class BoxEmulator;
// The corners the box's outputs show now: those of the index its last corner frame addressed.
[[nodiscard]] TWallValues LiveValues(const BoxEmulator& box);

}  // namespace trevok::sim
