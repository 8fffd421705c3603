#include "i18n/Language.h"

#include <filesystem>

#include "files/AtomicFile.h"
#include "i18n/ProfileIo.h"
#include "i18n/Utf.h"

namespace trevok {
namespace fs = std::filesystem;

namespace {

constexpr std::u16string_view kSystemSection = u"SYSTEM";
constexpr std::u16string_view kSystemKey = u"UI";

std::u16string CaptionKey(std::size_t n) { return u"Str" + Utf8ToUtf16(std::to_string(n)); }

}  // namespace

const std::array<std::u16string_view, kCaptionCount>& EnglishCaptions() {
    static constexpr std::array<std::u16string_view, kCaptionCount> kCaptions = {
        u"Trevok Align Tool",
        u"TV1",
        u"TV2",
        u"TV3",
        u"TV4",
        u"Warp Ratio",
        u"Warp Position",
        u"Index 1",
        u"Index 2",
        u"Index 3",
        u"Index 4",
        u"Index 5",
        u"Connect",
        u"Close",
        u"Write",
        u"Read",
        u"Reset",
        u"Profile",
        u"Load",
        u"Save",
        u"Real Time",
        u"Please wait...............",
        u"Top Left",
        u"Top Right",
        u"Loop Range",
        u"Loop Time",
        u"Diagram",
        u"Save Setting",
        u"Load Setting",
        u"Index 6",
        u"Index 7",
        u"Index 8",
        u"Index 9",
        u"Index 10",
        u"Shift mode",
        u"Communication Error !!",
    };
    return kCaptions;
}

TLanguage::TLanguage(std::string directory)
    : defaults_(EnglishCaptions().begin(), EnglishCaptions().end()),
      captions_(defaults_),
      fontName_(kDefaultFontName) {
    if (!directory.empty() && directory.back() != '/') directory += '/';
    languageFilePath_ = directory + "UI.INI";
    systemFilePath_ = directory + "SYSTEM.INI";
}

void TLanguage::WriteDefaultLanguageFile() {
    // Harmless if it fails: the built-in English captions are in use either way, and the next
    // start tries again.
    static_cast<void>(UpdateProfileFile(languageFilePath_, [this](TProfileFile& file) {
        // The built-in names and captions are single lines: every key is taken.
        for (std::size_t n = 0; n < kCaptionCount; ++n)
            static_cast<void>(file.SetString(kDefaultLanguageName, CaptionKey(n), defaults_[n]));
        return true;
    }));
}

void TLanguage::LoadLanguageNames() {
    names_ = GetProfileSectionNames(kLanguageNamesRoom, languageFilePath_);
    if (names_.empty()) names_.emplace_back(kDefaultLanguageName);
}

std::int32_t TLanguage::ReadLanguageIndex() {
    const std::int32_t v =
        GetProfileInt(kSystemSection, kSystemKey, kNoLanguageIndex, systemFilePath_);
    if (v == kNoLanguageIndex) {
        // Harmless if it fails: a missing key reads as the first language again next time.
        static_cast<void>(WriteProfileString(kSystemSection, kSystemKey, u"0", systemFilePath_));
        return 0;
    }
    return v >= 0 && static_cast<std::size_t>(v) < names_.size() ? v : 0;
}

void TLanguage::LoadLanguage(std::int32_t index) {
    const bool valid = index >= 0 && static_cast<std::size_t>(index) < names_.size();
    TProfileFile file;
    // A file that cannot be read loads empty: every caption falls back to its default.
    if (valid) static_cast<void>(LoadProfileFile(languageFilePath_, file));
    const std::u16string section = valid ? names_[static_cast<std::size_t>(index)] : u"";
    captions_.clear();
    for (std::size_t n = 0; n < kCaptionCount; ++n) {
        captions_.push_back(valid
                                ? file.GetString(section, CaptionKey(n), defaults_[n], kCaptionRoom)
                                : defaults_[n]);
    }
    fontName_ = valid ? file.GetString(section, u"Font", kDefaultFontName, kFontNameRoom)
                      : std::u16string(kDefaultFontName);
}

void TLanguage::SaveLanguageIndex() {
    // Harmless if it fails: the language stays switched for this run, only the next start
    // comes up in the one remembered before.
    static_cast<void>(WriteProfileString(kSystemSection, kSystemKey,
                                         Utf8ToUtf16(std::to_string(index_)), systemFilePath_));
}

void TLanguage::StartUp(const SelectLanguageItem& select) {
    std::error_code ec;
    // An error other than "not there" (a directory we may not search) is no reason to
    // try to create the file.
    if (!fs::exists(languageFilePath_, ec) && !ec) WriteDefaultLanguageFile();
    LoadLanguageNames();
    index_ = ReadLanguageIndex();
    if (select) select(names_, index_);
    LoadLanguage(index_);
}

bool TLanguage::ChangeLanguage(std::int32_t index, const std::function<void()>& applyCaptions) {
    if (index == index_ || index < 0 || static_cast<std::size_t>(index) >= names_.size()) {
        return false;
    }
    index_ = index;
    LoadLanguage(index_);
    if (applyCaptions) applyCaptions();
    SaveLanguageIndex();
    return true;
}

}  // namespace trevok
