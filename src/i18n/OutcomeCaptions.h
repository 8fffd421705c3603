#pragma once
// Texts that say how a run of the site panel or the camera dialog ended and what it left
// behind: keys Str400 on of the language's section of UI.INI, English built in.
#include <string>
#include <vector>

#include "i18n/Language.h"

namespace trevok {

enum class TOutcomeCaption : int {
    SiteUnreadable = 400,
    PulledInto,
    LoadedIndex,
    NoIndexInSite,
    BoxNotInSite,
    SiteValuesStep,
    WallDiffers,
    WallSilent,
    CameraLeft,
    CameraMessage,
    OtherCamera,
    OtherPictureSize,
    RealTimeKeepsValues,
    End  // one past the last
};

inline constexpr int kFirstOutcomeCaption = static_cast<int>(TOutcomeCaption::SiteUnreadable);

const std::vector<std::u16string>& EnglishOutcomeCaptions();

class TOutcomeCaptions {
public:
    TOutcomeCaptions();
    void Load(const TLanguage& language);
    const std::u16string& Text(TOutcomeCaption id) const;

private:
    std::vector<std::u16string> texts_;
};

}  // namespace trevok
