#pragma once
#include <QColor>
#include <array>
#include <cstddef>

#include "setting/Field.h"

namespace trevok::ui {

// Each output's colour: its group's captions on the main window and its quad in the
// diagram window.
inline constexpr std::array<QRgb, kOutputCount> kOutputColours = {
    qRgb(255, 0, 0),    // TV1 red
    qRgb(0, 255, 0),    // TV2 green
    qRgb(0, 0, 255),    // TV3 blue
    qRgb(255, 0, 255),  // TV4 fuchsia
};

// Output 1 to 4.
inline QColor OutputColour(int output) {
    return QColor(kOutputColours[static_cast<std::size_t>(output - 1)]);
}

}  // namespace trevok::ui
