/*
 * Supplies window texts by number: English ones built in, replaced key by key with those of the
 * chosen language file. EnglishExtraCaptions builds the full table once, and TExtraCaptions starts
 * as a copy of it. Load lays the language's texts over the English table, not over the current
 * one, so nothing of a former language stays behind. Text finds a caption by its enumerator's
 * distance from kFirstExtraCaption, so the tables must keep the order of the enum.
 */
#include "i18n/ExtraCaptions.h"

#include "i18n/ProfileFile.h"
#include "i18n/ProfileIo.h"
#include "i18n/Utf.h"

namespace trevok {

namespace {
// The limit handed to GetString for one caption. The longest English text, the list of keys, is
// well within it.
constexpr std::size_t kCaptionUnits = 1024;

// Str36 on, one after the other.
const std::vector<std::u16string>& FirstBlock() {
    // The position is the key: "&File" is Str36 and "&Quit" is Str38. A text inserted in the
    // middle would shift all later ones away from their enumerators and from the keys in the
    // language files.
    static const std::vector<std::u16string> kTexts = {
        u"&File",
        u"&Recent Setting Files",
        u"&Quit",
        u"&Box",
        u"&View",
        u"&Help",
        u"&Keyboard Shortcuts",
        u"&Language Files",
        u"&About",
        u"Other port...",
        u"Path of the serial port (a device, a /dev/serial/by-id link, a pseudo-terminal):",
        u"No answer from the box yet - is it switched on and on this port?",
        u"%1: output resolution %2 (%3 x %4), model %5 with %6",
        u"one output",
        u"four outputs",
        u"The line to %1 was lost (the device went away or hung up): %2",
        u"Not connected",
        u"Connected to %1, asking the box who it is...",
        u"&Clear Menu",
        u"UI.INI and SYSTEM.INI are in this folder:\n%1",
        u"Keys of the window:\n"
        u"Ctrl+O  Load Setting\nCtrl+S  Save Setting\nCtrl+Q  Quit\nF1  this list\n"
        u"Tab / Shift+Tab  next / previous control\n"
        u"Alt + underlined letter  open a menu\n"
        u"Ctrl+Z  undo\nCtrl+Shift+Z, Ctrl+Y  redo\n"
        u"On a bar: Right / Up +1, Left / Down -1, Page Up / Page Down +10 / -10, "
        u"Home / End its limits\n"
        u"In a number field: Up / Down +1 / -1 (with Shift 10)\n"
        u"Diagram: drag a top corner; click it, then arrows move it by 1 (Shift: 10)",
        u"%1 %2\nAlignment tool of the Trevok box.\nBuilt with Qt %3, running on Qt %4.",
        u"Load Profile",
        u"Save Profile",
        u"&Edit",
        u"&Undo",
        u"&Redo",
        u"&Undo %1",
        u"&Redo %1",
        u"TV%1 top-left X",
        u"TV%1 top-left Y",
        u"TV%1 top-right X",
        u"TV%1 top-right Y",
        u"warp ratio H",
        u"warp ratio V",
        u"warp position H",
        u"warp position V",
        u"loop range",
        u"loop time",
        u"Load Setting",
        u"Read",
        u"Reset",
        u"TV%1 top-left corner",
        u"TV%1 top-right corner",
        u"Verify",
        u"Index %1 of the box holds the window's values.",
        u"Index %2 of the box differs from the window in %1 of the 22 values:",
        u"Index %1 could not be read back, so nothing was compared.",
        u"Safety Copy Before Write and Reset",
        u"Open Backup Folder",
        u"Restore a Backup...",
        u"Index %1 was not overwritten: no safety copy could be kept.\n%2",
        u"Back Up Whole Box...",
        u"Restore Whole Box...",
        u"Indices 1 to 10 are kept in %1.",
        u"Restored and read back unchanged: %1 of the 10 indices.",
        u"Restored %1 of the 10 indices; read back, these differ:\n%2",
        u"Nothing more was done:\n%1",
        u"Traffic",
        u"Clear",
        u"Save...",
        u"%1 (not found)",
        u"No program to show folders was found. The folder is:\n%1",
        u"Serial port",
        u"Language",
    };
    return kTexts;
}

}  // namespace

const std::vector<std::u16string>& EnglishExtraCaptions() {
    // Built on the first call and kept until the program ends, so references to it stay valid.
    static const std::vector<std::u16string> kTexts = [] {
        // Keys are numbered in blocks; a key between them that nothing uses yet is empty.
        std::vector<std::u16string> texts = FirstBlock();
        // Makes room for the later blocks. The count must be at least the length of the first
        // block, or the end of that block would be cut off.
        texts.resize(static_cast<std::size_t>(kExtraCaptionCount));
        auto block = [&texts](TExtraCaption first, std::initializer_list<const char16_t*> list) {
            // The slot is the key's distance from the first one. at() throws if a block runs past
            // kExtraCaptionCount, so a count that was not raised shows on first use; a block that
            // overlaps another would overwrite it without a sign.
            auto at = static_cast<std::size_t>(static_cast<int>(first) - kFirstExtraCaption);
            for (const char16_t* text : list) texts.at(at++) = text;
        };
        // The texts follow the enumerators from FileNotWritten on, one for each number.
        block(TExtraCaption::FileNotWritten,
              {
                  u"%1 could not be written; the change holds until the program ends.",
                  u"%1 needs a box: connect first.",
                  u"%1 did not start: the box is busy with another operation.",
                  u"%1...",
                  u"%1 done.",
                  u"%1 stopped at index %2: %3",
                  u"the box did not answer",
                  u"the line failed",
                  u"a read, write or reset cut into it",
                  u"Write after a safety copy",
                  u"Reset after a safety copy",
              });
        block(TExtraCaption::IdentificationPending,
              {
                  u"%1 did not start: the box has not answered who it is yet.",
              });
        return texts;
    }();
    return kTexts;
}

// English from the start, so Text works before any Load.
TExtraCaptions::TExtraCaptions() : texts_(EnglishExtraCaptions()) {}

// english gives both the number of keys and the fallback for each, so the result has the same
// length whatever the file holds. Entry i is looked up as "Str" and firstKey + i.
std::vector<std::u16string> LoadCaptionBlock(const TLanguage& language, int firstKey,
                                             const std::vector<std::u16string>& english) {
    std::vector<std::u16string> texts = english;
    const auto& names = language.LanguageNames();
    const std::int32_t index = language.LanguageIndex();
    // With no valid language selected the English texts stand; the test also guards the use of
    // names[index] below.
    if (index < 0 || static_cast<std::size_t>(index) >= names.size()) return texts;
    // One read of the file for all keys; the window asks at start and at every switch.
    TProfileFile file;
    // Only a missing file ends the work here. After any other status the lookups go on, and keys
    // that are not found keep their English text.
    if (LoadProfileFile(language.LanguageFilePath(), file) == TProfileLoadStatus::Missing)
        return texts;
    // A key that is missing reads as this marker; no caption is a lone U+FFFF.
    const std::u16string missing(1, u'\uFFFF');
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::u16string key =
            u"Str" + Utf8ToUtf16(std::to_string(firstKey + static_cast<int>(i)));
        std::u16string text =
            file.GetString(names[static_cast<std::size_t>(index)], key, missing, kCaptionUnits);
        // A text that comes back empty is not the marker, so it does replace the English one.
        if (text != missing) texts[i] = std::move(text);
    }
    return texts;
}

void TExtraCaptions::Load(const TLanguage& language) {
    texts_ = LoadCaptionBlock(language, kFirstExtraCaption, EnglishExtraCaptions());
}

// at() throws for an id outside the table. The reference holds until the next Load, which replaces
// the texts.
const std::u16string& TExtraCaptions::Text(TExtraCaption id) const {
    return texts_.at(static_cast<std::size_t>(static_cast<int>(id) - kFirstExtraCaption));
}

}  // namespace trevok
