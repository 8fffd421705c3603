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

#include "setting/AlignSetting.h"

namespace trevok {

inline constexpr int kMemoryIndexCount = 10;
inline constexpr std::size_t kSafetyCopiesKept = 200;

using TIndexValues = std::array<std::int32_t, kFieldCount>;

// "INDEX01.QLX" to "INDEX10.QLX".
std::string BackupIndexFileName(int index);

// Writes the setting's 22 values to path in one piece; throws SettingFileError naming the file
// and the reason.
void WriteValuesFile(const std::string& path, const TAlignSetting& setting);

// What a backup folder holds for a restore: every index whose file is present, and one line
// per problem (a file that is not a setting file of 22 values, a folder that cannot be read,
// no index file at all). A restore goes ahead only when problems is empty.
struct TBackupContents {
    std::map<int, TIndexValues> indices;
    std::vector<std::string> problems;
};
TBackupContents ReadBackupFolder(const std::string& dir);

// BOX.TXT: what the box said about itself, where it was and when.
struct TBoxInfo {
    int outputMode = 0;
    int width = 0;
    int height = 0;
    int model = 0;
    std::string port;
};
std::string BoxInfoText(const TBoxInfo& info, std::chrono::system_clock::time_point when);

// $XDG_DATA_HOME/trevok-align/backups/, trailing '/'.
std::string SafetyCopyDirectory();

// "20261215T093100.123Z-index03-ttyUSB0.QLX": UTC time first, so names sort by age.
std::string SafetyCopyName(int index, const std::string& port,
                           std::chrono::system_clock::time_point when);

// Keeps the setting's values (what the box held before an overwrite) as a new file in dir,
// created if need be, then removes the oldest safety copies beyond kSafetyCopiesKept. Returns
// the new file's path; throws SettingFileError when it cannot be kept.
std::string SaveSafetyCopy(const std::string& dir, const TAlignSetting& setting, int index,
                           const std::string& port);

// The safety copies in dir, oldest first; files of other names are not ours and are left alone.
std::vector<std::string> ListSafetyCopies(const std::string& dir);
void PruneSafetyCopies(const std::string& dir, std::size_t keep);

}  // namespace trevok
