#include "device/OutputResolutions.h"

namespace trevok {

// Entry 6 is the standard 1280 x 1024 mode; a width of 1208 would keep the right
// edge of such an output out of reach.
const std::array<TResolution, 11> OutputResolutions = {{
    {720, 480},
    {1280, 720},
    {1920, 1080},
    {800, 600},
    {1024, 768},
    {1280, 800},
    {1280, 1024},
    {1360, 768},
    {1400, 1050},
    {1600, 1200},
    {1920, 1200},
}};

TResolution ResolutionForNumber(std::int32_t number) {
    constexpr std::int32_t kDefaultEntry = 2;
    const bool known = number >= 0 && number < static_cast<std::int32_t>(OutputResolutions.size());
    return OutputResolutions[static_cast<std::size_t>(known ? number : kDefaultEntry)];
}

}  // namespace trevok
