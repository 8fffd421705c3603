#pragma once
// Texts of what the window offers beyond its classic controls (menus, the status line, the
// port dialog). They come from the language's section of UI.INI under the keys after the
// classic Str0..Str35, with built-in English defaults, so a translated section can carry
// them; the UI.INI written on the first start stays the classic one.
#include <cstddef>
#include <string>
#include <vector>

#include "i18n/Language.h"

namespace trevok {

enum class TExtraCaption : int {
    MenuFile = 36,
    RecentFiles,
    Quit,
    MenuBox,
    MenuView,
    MenuHelp,
    KeyboardShortcuts,
    LanguageFiles,
    About,
    OtherPort,
    OtherPortPrompt,
    NoAnswerYet,
    Identified,
    OneOutput,
    FourOutputs,
    LineLost,
    NotConnected,
    WaitingForBox,
    ClearRecent,
    LanguageFilesText,
    ShortcutsText,
    AboutText,
    LoadProfile,
    SaveProfile,
    MenuEdit,
    Undo,
    Redo,
    UndoStep,
    RedoStep,
    StepTopLeftX,
    StepTopLeftY,
    StepTopRightX,
    StepTopRightY,
    StepWarpRatioH,
    StepWarpRatioV,
    StepWarpPositionH,
    StepWarpPositionV,
    StepLoopRange,
    StepLoopTime,
    StepLoadSetting,
    StepRead,
    StepReset,
    StepTopLeftCorner,
    StepTopRightCorner,
    Verify,
    VerifySame,
    VerifyDifferent,
    VerifyFailed,
    BackupFirst,
    OpenBackupFolder,
    RestoreBackup,
    SafetyCopyFailed,
    BackupBox,
    RestoreBox,
    BackupDone,
    RestoreDone,
    RestoreDifferent,
    BoxBackupFailed,
    Traffic,
    TrafficClear,
    TrafficSave,
    MissingPort,
    NoFileManager,
    PortListName,
    LanguageListName,
    EndOfMenuTexts,  // one past the block above; no text
    // Str120 on: box operations started from the window's features.
    FileNotWritten = 120,
    NeedsPort,
    OperationBusy,
    OperationRunning,
    OperationDone,
    OperationFailed,
    ResultTimedOut,
    ResultLineFailed,
    ResultInterrupted,
    SafeWrite,
    SafeReset,
    EndOfOperationTexts,  // one past the block above; no text
    // Str250 on: the connect's identification.
    IdentificationPending = 250,
    End  // one past the last
};

inline constexpr int kFirstExtraCaption = static_cast<int>(TExtraCaption::MenuFile);
inline constexpr int kExtraCaptionCount = static_cast<int>(TExtraCaption::End) - kFirstExtraCaption;

// The English text of each, in key order (Str36 first).
const std::vector<std::u16string>& EnglishExtraCaptions();

// The texts under keys Str<firstKey> on of the language `language` has loaded (its section of
// UI.INI): one for each English default given; missing keys keep English, empty ones are empty.
std::vector<std::u16string> LoadCaptionBlock(const TLanguage& language, int firstKey,
                                             const std::vector<std::u16string>& english);

// The texts of the language `language` has loaded (its LanguageIndex), read from UI.INI.
class TExtraCaptions {
public:
    TExtraCaptions();
    // Reads the loaded language's keys; missing ones keep English, empty ones are empty.
    void Load(const TLanguage& language);
    const std::u16string& Text(TExtraCaption id) const;

private:
    std::vector<std::u16string> texts_;
};

}  // namespace trevok
