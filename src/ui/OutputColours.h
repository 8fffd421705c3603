#pragma once
#include <QColor>
#include <QPalette>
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

// A palette whose texts are lighter than its windows (a dark desktop theme).
inline bool IsDarkPalette(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() <
           palette.color(QPalette::WindowText).lightness();
}

// The colour of an output's texts on the main window: on a dark palette pure blue (and red)
// cannot be read, so a lighter tone of the same hue.
inline QColor OutputTextColour(int output, const QPalette& palette) {
    return IsDarkPalette(palette) ? OutputColour(output).lighter(150) : OutputColour(output);
}

}  // namespace trevok::ui
