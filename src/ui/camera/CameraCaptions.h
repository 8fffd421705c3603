#pragma once
#include <QString>
#include <string>
#include <vector>

#include "i18n/Language.h"

namespace trevok::ui {

// Texts of Box > Align With Camera, keys Str140 on of UI.INI, English built in.
enum class TCameraCaption : int {
    MenuItem,
    Title,
    Camera,
    Open,
    ShowPattern,
    HidePattern,
    Screen,
    Target,
    LineUp,
    LoadTargets,
    SaveTargets,
    Align,
    Stop,
    EmulatedWall,
    NotConnected,
    NoTargets,
    HeldBest,
    HeldStart,
    HeldCurrent,
    Done,
    Markers,
    Step,
    UndoStep,
    Outputs,
    TopLeft,
    TopRight,
    TargetsFilter,
    CannotOpen,
    End
};
inline constexpr int kFirstCameraCaption = 140;

class TCameraCaptions {
public:
    TCameraCaptions();
    void Load(const TLanguage& language);
    QString Text(TCameraCaption id) const;

private:
    std::vector<std::u16string> texts_;
};

}  // namespace trevok::ui
