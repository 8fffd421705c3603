/*
 * Keeps the English texts of the Align Wall dialog and hands out the current language's texts by
 * id. A new TWallCaptions starts as a copy of the English list, so Text works before Load; Load
 * then replaces the whole set through the shared caption loader. The ids and the English list run
 * in the same order.
 */
#include "ui/site/WallAlignCaptions.h"

#include "i18n/ExtraCaptions.h"

namespace trevok::ui {

namespace {

const std::vector<std::u16string>& English() {
    // One text for each TWallCaption before End, in enum order: an entry added or moved here needs
    // the same change there, or ids show the wrong text.
    static const std::vector<std::u16string> kTexts = {
        u"Align &Wall...",
        u"Align Wall - %1, index %2",
        u"Camera:",
        u"&Open",
        u"A click sets:",
        u"the wall's top-left corner",
        u"the wall's top-right corner",
        u"the wall's bottom-right corner",
        u"the wall's bottom-left corner",
        u"&Fit to the pictures",
        u"&Align",
        u"S&top",
        u"&Save Targets",
        u"Box",
        u"State",
        u"connecting",
        u"telling its outputs apart",
        u"round %1: %2 of %3 corners left, worst %4 units",
        u"every corner on its target",
        u"failed: %1",
        u"back on its start values",
        u"Markers found of %1 of %2 boxes",
        u"Click the wall's four corners first, or tick Fit to the pictures.",
        u"Close the window's connection first: Align Wall opens the boxes itself.",
        u"The camera cannot be opened: %1",
        u"Every corner of the wall is on its target after %1 rounds.",
        u"The run ended with corners off by up to %1 units.",
        u"Stopped: every box is back on its start values.",
        u"Saved the camera and the wall's corners into %1.",
        u"Cannot save into the site file: %1",
        u"The site panel is running a command on the boxes: wait for it to end.",
        u"No box of this site hangs on this machine: Align Wall moves only this machine's boxes.",
    };
    return kTexts;
}

}  // namespace

TWallCaptions::TWallCaptions() : texts_(English()) {}

void TWallCaptions::Load(const TLanguage& language) {
    texts_ = LoadCaptionBlock(language, kFirstWallCaption, English());
}

QString TWallCaptions::Text(TWallCaption id) const {
    // at() throws std::out_of_range for an id past the list, such as End, instead of reading
    // beyond it.
    return QString::fromStdU16String(texts_.at(static_cast<std::size_t>(id)));
}

}  // namespace trevok::ui
