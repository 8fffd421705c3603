#pragma once
// Whole-box backups (one setting file per memory index plus BOX.TXT) and the safety copies
// taken before an index is overwritten.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <optional>

#include "device/Outcome.h"
#include "device/Result.h"
#include "setting/AlignSetting.h"
#include "setting/FieldValues.h"

namespace trevok {

inline constexpr std::size_t kSafetyCopiesKept = 200;

// "INDEX01.QLX" to "INDEX10.QLX".
[[nodiscard]] std::string BackupIndexFileName(int index);
// name in dir, with one '/' between them (none after an empty dir).
[[nodiscard]] std::string PathInFolder(const std::string& dir, const std::string& name);

// Writes the 22 values to path in one piece; Create naming the file and the reason when it
// cannot.
[[nodiscard]] TStatus WriteValuesFile(const std::string& path, const TFieldValues& values);

// What a backup folder holds for a restore: every index whose file is present, and one line
// per problem (a file that is not a setting file of 22 values, a folder that cannot be read,
// no index file at all). A restore goes ahead only when problems is empty.
struct TBackupContents {
    std::map<int, TFieldValues> indices;
    std::vector<std::string> problems;
};
[[nodiscard]] TBackupContents ReadBackupFolder(const std::string& dir);

// BOX.TXT: what the box said about itself, where it was and when.
[[nodiscard]] std::string BoxInfoText(const TBoxIdentity& identity, const std::string& port,
                                      std::chrono::system_clock::time_point when);

// $XDG_DATA_HOME/trevok-align/backups/, trailing '/'.
[[nodiscard]] std::string SafetyCopyDirectory();

// "20261215T093100.123Z-index03-ttyUSB0.QLX": UTC time first, so names sort by age.
[[nodiscard]] std::string SafetyCopyName(int index, const std::string& port,
                                         std::chrono::system_clock::time_point when);
// The memory index a safety copy's file name (no folder) was kept from; nothing for a name
// SafetyCopyName does not make, or an index outside 1 to 10.
[[nodiscard]] std::optional<int> SafetyCopyIndex(const std::string& fileName);

// Keeps the values (what the box held before an overwrite) as a new file in dir, created if
// need be, then removes the oldest safety copies beyond kSafetyCopiesKept. Returns the new
// file's path; Create when it cannot be kept.
[[nodiscard]] TResult<std::string> SaveSafetyCopy(const std::string& dir,
                                                  const TFieldValues& values, int index,
                                                  const std::string& port);

// The safety copies in dir, oldest first; files of other names are not ours and are left alone.
[[nodiscard]] std::vector<std::string> ListSafetyCopies(const std::string& dir);
void PruneSafetyCopies(const std::string& dir, std::size_t keep);

}  // namespace trevok
