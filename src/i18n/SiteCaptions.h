#pragma once
// Texts of the site panel: keys Str170 on of the language's section of UI.INI, English built in.
#include <string>
#include <vector>

#include "i18n/Language.h"

namespace trevok {

enum class TSiteCaption : int {
    OpenSite = 170,
    PanelTitle,
    Check,
    Push,
    Pull,
    Diff,
    SaveSite,
    ColumnBox,
    ColumnPort,
    ColumnState,
    ColumnLastCheck,
    ColumnProgress,
    AsExpected,
    NotAsExpected,
    NotAnswering,
    CloseConnectionFirst,
    SaveSiteNeedsBox,
    SavedIndex,
    CannotOpenSite,
    AsTheSiteSays,
    FieldsDiffer,
    End  // one past the last
};

inline constexpr int kFirstSiteCaption = static_cast<int>(TSiteCaption::OpenSite);

const std::vector<std::u16string>& EnglishSiteCaptions();

class TSiteCaptions {
public:
    TSiteCaptions();
    void Load(const TLanguage& language);
    const std::u16string& Text(TSiteCaption id) const;

private:
    std::vector<std::u16string> texts_;
};

}  // namespace trevok
