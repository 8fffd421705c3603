/*
 * Holds the English messages for how a site or camera run ended and swaps in those of the loaded
 * language. The built-in table is both the starting text and the fallback handed to
 * LoadCaptionBlock, so Text works before any Load.
 */
#include "i18n/OutcomeCaptions.h"

#include "i18n/ExtraCaptions.h"

namespace trevok {

const std::vector<std::u16string>& EnglishOutcomeCaptions() {
    // The order must follow TOutcomeCaption, since only the position ties a text to its key:
    // WallDiffers is 406, so it takes entry 406 - 400 = 6, "differs".
    static const std::vector<std::u16string> kTexts = {
        u"The site file does not read now, so nothing was done and it stays as it is: %1",
        u"Wrote what %1 of %2 boxes hold into %3.",
        u"The window now holds index %1 of %2 as the site file has it.",
        u"The site file holds no index of %1: the window keeps its values; Read the box before "
        u"Save Site.",
        u"%1 is no longer in the site file: nothing was saved.",
        u"Values from the site",
        u"differs",
        u"not answering",
        u"Largest error left: %1, %2 units at output %3 %4.",
        u"Align With Camera: %1",
        u"These targets were taken with %1; the camera in use stays %2.",
        u"These targets were taken at %1 x %2; the camera in use gives %3 x %4.",
        u"Real Time is on, so the window keeps its values and the box is not sent the site's; "
        u"Read the box before Save Site.",
    };
    return kTexts;
}

TOutcomeCaptions::TOutcomeCaptions() : texts_(EnglishOutcomeCaptions()) {}

void TOutcomeCaptions::Load(const TLanguage& language) {
    texts_ = LoadCaptionBlock(language, kFirstOutcomeCaption, EnglishOutcomeCaptions());
}

const std::u16string& TOutcomeCaptions::Text(TOutcomeCaption id) const {
    // End gives 13, one past the 13 texts, and at() throws for it.
    return texts_.at(static_cast<std::size_t>(static_cast<int>(id) - kFirstOutcomeCaption));
}

}  // namespace trevok
