/*
 * Runs the language start-up on real UI.INI and SYSTEM.INI files in a temporary directory, then
 * compares the captions in memory and the bytes left on disk with what is expected.
 * StartedLanguage does the start-up in its constructor, so a test has to write its files before it
 * builds one. The callback it hands to StartUp records the names, the index and the captions of
 * that moment. Tests of a later change call ChangeLanguage on the same object and read the files
 * again.
 */
#include <gtest/gtest.h>

#include "TempDir.h"
#include "files/AppPaths.h"
#include "i18n/Language.h"
#include "i18n/ProfileFile.h"
#include "i18n/Utf.h"

namespace trevok {
namespace {
namespace fs = std::filesystem;
using test::ReadBytes;
using test::TTempDir;
using test::WriteBytes;
using Names = std::vector<std::u16string>;

// Begin and end come from two separate calls, so EnglishCaptions() has to give access to the same
// table each time.
std::vector<std::u16string> English() {
    return {EnglishCaptions().begin(), EnglishCaptions().end()};
}

// Runs the start-up order and remembers what the window was asked to select.
struct StartedLanguage {
    // StartUp runs in the constructor body, after the members below have been set up, so the
    // callback can store into them. It also reads the language object while StartUp is still at
    // work on it.
    explicit StartedLanguage(const fs::path& dir) : language(dir.string()) {
        language.StartUp([this](const Names& names, std::int32_t index) {
            shownNames = names;
            selected = index;
            captionsAtSelect = language.CaptionStrings();
        });
    }
    TLanguage language;
    Names shownNames;
    // Stays -1 if the callback is not called, which a test can tell apart from a selected index 0.
    std::int32_t selected = -1;
    // A copy, not a reference: the captions change once the chosen language is loaded, and the
    // test needs those from before.
    std::vector<std::u16string> captionsAtSelect;
};

TEST(Language, DefaultCaptionsAreTheEnglishTable) {
    TLanguage language("/nonexistent");
    ASSERT_EQ(language.DefaultCaptionStrings().size(), kCaptionCount);
    EXPECT_EQ(language.DefaultCaptionStrings()[0], u"Trevok Align Tool");
    EXPECT_EQ(language.DefaultCaptionStrings()[21], u"Please wait...............");
    EXPECT_EQ(language.DefaultCaptionStrings()[32], u"Index 9");
    EXPECT_EQ(language.DefaultCaptionStrings()[35], u"Communication Error !!");
    EXPECT_EQ(language.LanguageFilePath(), "/nonexistent/UI.INI");
    EXPECT_EQ(language.SystemFilePath(), "/nonexistent/SYSTEM.INI");
}

TEST(Language, ExecutableDirectoryHoldsThisTestProgram) {
    const auto dir = ExecutableDirectory();
    // Has to stop the test on failure, because back() on an empty string is undefined.
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '/');
    EXPECT_TRUE(fs::is_directory(dir));
}

TEST(LanguageStartUp, FirstStartCreatesBothFiles) {
    TTempDir dir;
    StartedLanguage s(dir.Path());

    // The file is expected to hold one line for each caption, numbered from Str0, with CR LF
    // endings and no Font line. The font name checked below is therefore the built-in one.
    std::string expected = "[English]\r\n";
    for (std::size_t n = 0; n < kCaptionCount; ++n) {
        expected += "Str" + std::to_string(n) + "=" + Utf16ToUtf8(EnglishCaptions()[n]) + "\r\n";
    }
    EXPECT_EQ(ReadBytes(dir / "UI.INI"), expected);
    EXPECT_EQ(ReadBytes(dir / "SYSTEM.INI"), "[SYSTEM]\r\nUI=0\r\n");
    EXPECT_EQ(s.shownNames, Names{u"English"});
    EXPECT_EQ(s.selected, 0);
    EXPECT_EQ(s.language.LanguageIndex(), 0);
    EXPECT_EQ(s.language.CaptionStrings(), English());
    EXPECT_EQ(s.language.CaptionFontName(), u"Segoe UI");
}

// An existing file of zero bytes is not treated like a missing one: it stays empty on disk, while
// the name list and captions still come from the built-in English.
TEST(LanguageStartUp, EmptyLanguageFileIsNotRewritten) {
    TTempDir dir;
    WriteBytes(dir / "UI.INI", "");
    StartedLanguage s(dir.Path());
    EXPECT_EQ(fs::file_size(dir / "UI.INI"), 0u);
    EXPECT_EQ(s.shownNames, Names{u"English"});
    EXPECT_EQ(s.language.CaptionStrings(), English());
    EXPECT_EQ(s.language.CaptionFontName(), u"Segoe UI");
}

// With two sections the valid indexes are 0 and 1. Anything else selects 0, but the file is
// corrected just for a stored 65535 and for a missing key; 5 and -1 stay on disk as they were. The
// rewritten files keep their LF endings.
TEST(LanguageStartUp, StoredIndexIsValidated) {
    const std::string twoLanguages = "[English]\n[Deutsch]\nStr0=Ausrichtung\n";
    struct {
        std::string system;
        std::int32_t expected;
        std::string systemAfter;
    } cases[] = {
        {"[SYSTEM]\nUI=65535\n", 0, "[SYSTEM]\nUI=0\n"},
        {"[SYSTEM]\nUI=5\n", 0, "[SYSTEM]\nUI=5\n"},
        {"[SYSTEM]\nUI=-1\n", 0, "[SYSTEM]\nUI=-1\n"},
        {"[SYSTEM]\nUI=1\n", 1, "[SYSTEM]\nUI=1\n"},
        {"[SYSTEM]\nother=1\n", 0, "[SYSTEM]\nother=1\nUI=0\n"},
    };
    for (const auto& c : cases) {
        TTempDir dir;
        WriteBytes(dir / "UI.INI", twoLanguages);
        WriteBytes(dir / "SYSTEM.INI", c.system);
        StartedLanguage s(dir.Path());
        EXPECT_EQ(s.selected, c.expected) << c.system;
        EXPECT_EQ(s.language.CaptionStrings()[0],
                  c.expected == 1 ? u"Ausrichtung" : u"Trevok Align Tool");
        EXPECT_EQ(ReadBytes(dir / "SYSTEM.INI"), c.systemAfter);
        EXPECT_EQ(ReadBytes(dir / "UI.INI"), twoLanguages);
    }
}

// A caption missing from [Deutsch] comes from the built-in table and not from the file's own
// [English] section: Str2 gives "TV2", not "File English TV2". An empty Str7= counts as present
// and gives an empty caption. The 70 letters of Str5 are cut to 63.
TEST(LanguageStartUp, SecondLanguageFallsBackToBuiltInEnglish) {
    TTempDir dir;
    const std::string seventy(70, 'z');
    WriteBytes(dir / "UI.INI",
               "[English]\nStr1=File English TV1\nStr2=File English TV2\n"
               "[Deutsch]\nStr0=Ausrichtung\nSTR1=Ausgang 1\nStr7=\nStr5=" +
                   seventy + "\nFont=DejaVu Sans\n");
    WriteBytes(dir / "SYSTEM.INI", "[SYSTEM]\nUI=1\n");
    StartedLanguage s(dir.Path());

    EXPECT_EQ(s.shownNames, (Names{u"English", u"Deutsch"}));
    EXPECT_EQ(s.selected, 1);
    // The window selects before the language is loaded.
    EXPECT_EQ(s.captionsAtSelect, English());
    const auto& captions = s.language.CaptionStrings();
    ASSERT_EQ(captions.size(), kCaptionCount);
    EXPECT_EQ(captions[0], u"Ausrichtung");
    EXPECT_EQ(captions[1], u"Ausgang 1");
    EXPECT_EQ(captions[2], u"TV2");
    EXPECT_EQ(captions[5], std::u16string(63, u'z'));
    EXPECT_EQ(captions[7], u"");
    EXPECT_EQ(captions[35], u"Communication Error !!");
    EXPECT_EQ(s.language.CaptionFontName(), u"DejaVu Sans");
}

TEST(LanguageStartUp, Utf16LeLanguageFile) {
    TTempDir dir;
    // The FF FE mark is put in front by hand because the converter returns just the units' bytes.
    // SYSTEM.INI is plain bytes, so the two files need not share an encoding.
    WriteBytes(dir / "UI.INI", "\xFF\xFE" + UnitsToUtf16LeBytes(u"[English]\r\n[日本語]\r\n"
                                                                u"Str0=位置合わせツール\r\n"
                                                                u"Font=Noto Sans CJK JP\r\n"));
    WriteBytes(dir / "SYSTEM.INI", "[SYSTEM]\nUI=1\n");
    StartedLanguage s(dir.Path());
    EXPECT_EQ(s.shownNames, (Names{u"English", u"日本語"}));
    EXPECT_EQ(s.language.CaptionStrings()[0], u"位置合わせツール");
    EXPECT_EQ(s.language.CaptionFontName(), u"Noto Sans CJK JP");
}

TEST(LanguageStartUp, BadLanguageFileGivesTheFallBacks) {
    struct {
        const char* what;
        std::function<void(const fs::path&)> make;
    } cases[] = {
        {"directory", [](const fs::path& p) { fs::create_directory(p); }},
        {"binary",
         [](const fs::path& p) {
             std::string bytes;
             // The remainder runs from 0 to 90 and '[' is 91, so no section can start in these
             // bytes, though NUL, line feeds and '=' do occur.
             for (int i = 0; i < 4096; ++i) bytes += static_cast<char>((i * 37) % 91);
             WriteBytes(p, bytes);
         }},
        {"read-only empty",
         [](const fs::path& p) {
             // The write comes first, since the permission set next would normally refuse it.
             WriteBytes(p, "");
             fs::permissions(p, fs::perms::owner_read);
         }},
        {"enormous",
         [](const fs::path& p) { WriteBytes(p, std::string(kMaxProfileFileBytes + 100, '\n')); }},
    };
    for (const auto& c : cases) {
        TTempDir dir;
        c.make(dir / "UI.INI");
        StartedLanguage s(dir.Path());
        EXPECT_EQ(s.shownNames, Names{u"English"}) << c.what;
        EXPECT_EQ(s.language.CaptionStrings(), English()) << c.what;
        EXPECT_EQ(s.language.CaptionFontName(), u"Segoe UI") << c.what;
    }
}

TEST(LanguageChange, WritesOnlyTheSystemFile) {
    TTempDir dir;
    const std::string ui = "[English]\n[Deutsch]\nStr0=Ausrichtung\n";
    WriteBytes(dir / "UI.INI", ui);
    StartedLanguage s(dir.Path());
    ASSERT_EQ(ReadBytes(dir / "SYSTEM.INI"), "[SYSTEM]\r\nUI=0\r\n");

    int applied = 0;
    // Runs in the middle of the change: the new captions are already loaded, but SYSTEM.INI still
    // holds the old index. The new index is expected on disk only after ChangeLanguage returns.
    auto apply = [&] {
        ++applied;
        EXPECT_EQ(s.language.CaptionStrings()[0], u"Ausrichtung");
        EXPECT_EQ(ReadBytes(dir / "SYSTEM.INI"), "[SYSTEM]\r\nUI=0\r\n");
    };
    EXPECT_TRUE(s.language.ChangeLanguage(1, apply));
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(s.language.LanguageIndex(), 1);
    EXPECT_EQ(ReadBytes(dir / "SYSTEM.INI"), "[SYSTEM]\r\nUI=1\r\n");
    EXPECT_EQ(ReadBytes(dir / "UI.INI"), ui);

    // The language already chosen: nothing is loaded or written.
    fs::remove(dir / "SYSTEM.INI");
    // SYSTEM.INI was removed just above, so a write by either refused call would show as the file
    // coming back. The count staying at 1 shows that apply was not run either.
    EXPECT_FALSE(s.language.ChangeLanguage(1, apply));
    EXPECT_FALSE(s.language.ChangeLanguage(-1, apply));
    EXPECT_EQ(applied, 1);
    EXPECT_FALSE(fs::exists(dir / "SYSTEM.INI"));

    EXPECT_TRUE(s.language.ChangeLanguage(0, [] {}));
    // The [English] section of this file has no keys, so every caption falls back to the built-in
    // table.
    EXPECT_EQ(s.language.CaptionStrings(), English());
    EXPECT_EQ(ReadBytes(dir / "SYSTEM.INI"), "[SYSTEM]\r\nUI=0\r\n");
}

TEST(LanguageLoad, ManySectionsListOnlyWhatFitsTheNameRoom) {
    TTempDir dir;
    std::string ui;
    // 300 names of 3 units take 4 each with their zero: 255 fit into 1023 units, the
    // 256th gets the last 3 units minus its own zero.
    for (int i = 0; i < 300; ++i) ui += "[" + std::to_string(100 + i) + "]\n";
    WriteBytes(dir / "UI.INI", ui);
    StartedLanguage s(dir.Path());
    ASSERT_EQ(s.shownNames.size(), 256u);
    EXPECT_EQ(s.shownNames.front(), u"100");
    EXPECT_EQ(s.shownNames[254], u"354");
    // The 256th name is "355" and keeps two units, giving "35", which is no section of the file.
    // The 44 names after it are dropped.
    EXPECT_EQ(s.shownNames.back(), u"35");
}

}  // namespace
}  // namespace trevok
