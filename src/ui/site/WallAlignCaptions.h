/*
 * Names the texts of the Align Wall dialog by id and declares the class that holds them in the
 * current language.
 */
#pragma once
#include <QString>
#include <string>
#include <vector>

#include "i18n/Language.h"

namespace trevok::ui {

// Texts of the site panel's Align Wall, keys Str300 on of UI.INI, English built in.
enum class TWallCaption : int {
    Button,
    Title,
    Camera,
    Open,
    CornerPick,
    // These four stay together in this order: the dialog reaches corners 0 to 3 as WallTopLeft
    // plus the corner number.
    WallTopLeft,
    WallTopRight,
    WallBottomRight,
    WallBottomLeft,
    FitToPictures,
    Align,
    Stop,
    SaveTargets,
    ColumnBox,
    ColumnState,
    Connecting,
    Probing,
    Aligning,
    BoxDone,
    BoxFailed,
    BoxStopped,
    Markers,
    NoCorners,
    CloseConnectionFirst,
    CannotOpen,
    AllDone,
    NotSharp,
    Stopped,
    Saved,
    CannotSave,
    PanelBusy,
    NoBoxHere,
    // Not a text: its value is the number of texts, 32.
    End
};
inline constexpr int kFirstWallCaption = 300;

class TWallCaptions {
public:
    TWallCaptions();
    void Load(const TLanguage& language);
    QString Text(TWallCaption id) const;

private:
    std::vector<std::u16string> texts_;
};

}  // namespace trevok::ui
