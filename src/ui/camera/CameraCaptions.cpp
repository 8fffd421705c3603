/*
 * Holds the camera dialog's texts as a list indexed by the caption enum. A new object starts with
 * the built-in English, Load replaces the whole list from a language with English passed along,
 * and Text looks one entry up.
 */
#include "ui/camera/CameraCaptions.h"

#include "i18n/ExtraCaptions.h"

namespace trevok::ui {

namespace {

const std::vector<std::u16string>& English() {
    // Entry n belongs to the enumerator of value n, so both lists must change together: Camera is
    // 2 and finds "Camera:". The %1 marks are left for the caller to fill.
    static const std::vector<std::u16string> kTexts = {
        u"Ali&gn With Camera...",
        u"Align With Camera",
        u"Camera:",
        u"&Open",
        u"Show &Pattern",
        u"Hide &Pattern",
        u"Screen:",
        u"A click sets:",
        u"&Line the outputs up",
        u"&Load Targets...",
        u"&Save Targets...",
        u"&Align",
        u"S&top",
        u"Emulated wall",
        u"Connect to the box first.",
        u"Click a target for each corner first, or tick Line the outputs up.",
        u"The box holds the values of the best step.",
        u"The box holds the values from before the run.",
        u"The box holds the values of the last step.",
        u"Every corner is on its target.",
        u"Markers found: %1 top-left, %2 top-right",
        u"Output %1 %2, step %3: off by %4, %5 units",
        u"Align With Camera",
        u"Outputs:",
        u"top-left",
        u"top-right",
        u"Targets (*.json)",
        u"The camera cannot be opened: %1",
    };
    return kTexts;
}

}  // namespace

TCameraCaptions::TCameraCaptions() : texts_(English()) {}

void TCameraCaptions::Load(const TLanguage& language) {
    texts_ = LoadCaptionBlock(language, kFirstCameraCaption, English());
}

QString TCameraCaptions::Text(TCameraCaption id) const {
    // An id past the list, such as End with the English texts, throws std::out_of_range.
    return QString::fromStdU16String(texts_.at(static_cast<std::size_t>(id)));
}

}  // namespace trevok::ui
