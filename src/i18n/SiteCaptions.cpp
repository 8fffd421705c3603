/*
 * Holds the site panel's texts: a built-in English list that a language can replace as a block. A
 * new object starts with the English texts, so captions can be looked up before Load is called.
 */
#include "i18n/SiteCaptions.h"

#include "i18n/ExtraCaptions.h"

namespace trevok {

const std::vector<std::u16string>& EnglishSiteCaptions() {
    // Kept in the order of TSiteCaption, one text for each value before End, since Text finds a
    // text by position alone.
    static const std::vector<std::u16string> kTexts = {
        u"&Open Site...",
        u"Site %1",
        u"Check",
        u"Push",
        u"Pull",
        u"Diff",
        u"Save Site",
        u"Box",
        u"Port",
        u"State",
        u"Last check",
        u"Progress",
        u"answering, as expected",
        u"answering, not as expected: %1",
        u"not answering: %1",
        u"Close the window's connection first: the site panel opens the boxes itself.",
        u"Double-click a box of the site first; Save Site keeps the window's values for it.",
        u"Saved index %1 of %2 into %3.",
        u"Cannot open the site: %1",
        u"as the site says",
        u"Fields that differ: %1",
    };
    return kTexts;
}

TSiteCaptions::TSiteCaptions() : texts_(EnglishSiteCaptions()) {}

void TSiteCaptions::Load(const TLanguage& language) {
    texts_ = LoadCaptionBlock(language, kFirstSiteCaption, EnglishSiteCaptions());
}

const std::u16string& TSiteCaptions::Text(TSiteCaption id) const {
    // Check is 172, so 172 - 170 gives position 2; at() throws for an id beyond the list, such as
    // End.
    return texts_.at(static_cast<std::size_t>(static_cast<int>(id) - kFirstSiteCaption));
}

}  // namespace trevok
