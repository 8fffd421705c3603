#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace trevok {

inline constexpr std::size_t kCaptionCount = 36;
// Room of the read buffers, in UTF-16 units including the terminating zero.
inline constexpr std::size_t kLanguageNamesRoom = 1024;
inline constexpr std::size_t kCaptionRoom = 64;
inline constexpr std::size_t kFontNameRoom = 128;
inline constexpr std::u16string_view kDefaultFontName = u"Segoe UI";
inline constexpr std::u16string_view kDefaultLanguageName = u"English";
// Stored in SYSTEM.INI's place of a missing index.
inline constexpr std::int32_t kNoLanguageIndex = 65535;

// The English captions, index 0 to 35.
const std::array<std::u16string_view, kCaptionCount>& EnglishCaptions();

// The language data and the two files it lives in: UI.INI (one section per language, keys
// Str0..Str35 and Font) and SYSTEM.INI ([SYSTEM] UI=<index>), both in one directory.
// Nothing here reports an error: an unreadable or unwritable file leaves the fall-backs
// (English captions, the default font face, the first language).
class TLanguage {
public:
    // `directory` is where the two files lie, normally ExecutableDirectory().
    explicit TLanguage(std::string directory);

    const std::vector<std::u16string>& DefaultCaptionStrings() const { return defaults_; }
    // Holds the English captions until a language is loaded.
    const std::vector<std::u16string>& CaptionStrings() const { return captions_; }
    const std::u16string& CaptionFontName() const { return fontName_; }
    const std::vector<std::u16string>& LanguageNames() const { return names_; }
    std::int32_t LanguageIndex() const { return index_; }
    void SetLanguageIndex(std::int32_t index) { index_ = index; }
    const std::string& LanguageFilePath() const { return languageFilePath_; }
    const std::string& SystemFilePath() const { return systemFilePath_; }

    // The English table as section "English", Str0..Str35 (no Font), in one write.
    void WriteDefaultLanguageFile();
    // Section names of UI.INI in file order; "English" alone when there are none.
    void LoadLanguageNames();
    // SYSTEM.INI's index: a missing one (or 65535) is written as 0 and gives 0; one out
    // of range of LanguageNames gives 0 and stays in the file.
    std::int32_t ReadLanguageIndex();
    // Captions and font of that language; missing keys take the built-in English, not
    // the file's English section. Changes neither LanguageIndex nor SYSTEM.INI. An index
    // outside LanguageNames loads the built-in English.
    void LoadLanguage(std::int32_t index);
    void SaveLanguageIndex();

    // Called with the language names and the chosen index: the window fills its
    // language box and selects that item (without taking it for the user's pick).
    using SelectLanguageItem =
        std::function<void(const std::vector<std::u16string>& names, std::int32_t index)>;

    // The start-up order: create UI.INI when missing, LoadLanguageNames, LanguageIndex =
    // ReadLanguageIndex, `select`, LoadLanguage. The window applies the captions after.
    void StartUp(const SelectLanguageItem& select);

    // The user picked `index` in the language box. Picking the current one (or no valid
    // one) does nothing and returns false; otherwise LanguageIndex is set, the language
    // loaded, `applyCaptions` run and SYSTEM.INI written (UI.INI never is).
    bool ChangeLanguage(std::int32_t index, const std::function<void()>& applyCaptions);

private:
    std::string languageFilePath_;
    std::string systemFilePath_;
    std::vector<std::u16string> defaults_;
    std::vector<std::u16string> captions_;
    std::u16string fontName_;
    std::vector<std::u16string> names_;
    std::int32_t index_ = 0;
};

}  // namespace trevok
