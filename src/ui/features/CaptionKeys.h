#pragma once
// Which UI.INI keys (Str<n>) each block of texts uses. Every block reads its keys from the same
// section, so two blocks that share a key would show one text in both places; the table below
// is checked when the program is compiled.
#include <array>
#include <string_view>

#include "i18n/ExtraCaptions.h"
#include "i18n/OutcomeCaptions.h"
#include "i18n/SiteCaptions.h"
#include "ui/camera/CameraCaptions.h"
#include "ui/site/WallAlignCaptions.h"

namespace trevok::ui {

struct TCaptionKeys {
    std::string_view block;
    int first;  // the first key
    int end;    // one past the last
};

constexpr int Key(auto id) { return static_cast<int>(id); }

// clang-format off
inline constexpr std::array kCaptionKeys = {
    TCaptionKeys{"classic captions",     0,                                 static_cast<int>(kCaptionCount)},
    TCaptionKeys{"menus, status line",   kFirstExtraCaption,                Key(TExtraCaption::EndOfMenuTexts)},
    TCaptionKeys{"feature operations",   Key(TExtraCaption::FileNotWritten), Key(TExtraCaption::EndOfOperationTexts)},
    TCaptionKeys{"identification",       Key(TExtraCaption::IdentificationPending), Key(TExtraCaption::End)},
    TCaptionKeys{"camera dialog",        kFirstCameraCaption,               kFirstCameraCaption + Key(TCameraCaption::End)},
    TCaptionKeys{"site panel",           kFirstSiteCaption,                 Key(TSiteCaption::End)},
    TCaptionKeys{"run outcomes",         kFirstOutcomeCaption,              Key(TOutcomeCaption::End)},
    TCaptionKeys{"align wall",           kFirstWallCaption,                 kFirstWallCaption + Key(TWallCaption::End)},
};
// clang-format on

// True when no two blocks share a key (and none is empty or reversed).
template <std::size_t N>
constexpr bool CaptionKeysApart(const std::array<TCaptionKeys, N>& blocks) {
    for (std::size_t i = 0; i < N; ++i) {
        if (blocks[i].first >= blocks[i].end) return false;
        for (std::size_t j = i + 1; j < N; ++j)
            if (blocks[i].first < blocks[j].end && blocks[j].first < blocks[i].end) return false;
    }
    return true;
}

static_assert(CaptionKeysApart(kCaptionKeys),
              "two blocks of texts use the same UI.INI keys: give the newer one keys of its own");

}  // namespace trevok::ui
