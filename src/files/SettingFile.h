#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "device/Result.h"
#include "setting/AlignSetting.h"
#include "setting/FieldValues.h"

namespace trevok {

inline constexpr std::size_t kSettingHeaderSize = 16;
inline constexpr std::size_t kSettingFileSize = kSettingHeaderSize + 4 * kFieldCount;  // 104

using SettingImage = std::array<std::uint8_t, kSettingFileSize>;

// Header "KVDQLX", 00 00, int32 1, int32 0, then the 22 values in canonical
// order, all little-endian.
[[nodiscard]] SettingImage BuildSettingImage(const TFieldValues& values);
[[nodiscard]] SettingImage BuildSettingImage(const TAlignSetting& setting);

// The values a file image holds in full, in canonical order (at most 22). The
// header is skipped unread: files with another header load all the same.
[[nodiscard]] std::vector<std::int32_t> ParseSettingImage(const std::uint8_t* data,
                                                          std::size_t size);

// Replaces the file in one piece (WriteFileAtomically); a file the user may not write,
// or one that is no regular file, is refused (Create, "Cannot create file <name>"). On failure
// the old file is left as it was.
[[nodiscard]] TStatus SaveSettingFile(const std::string& path, const TAlignSetting& setting);

// Reads at most the first 104 bytes and returns the values held in full. What is not a
// regular file (a FIFO, a device) is refused without waiting (Open, "Cannot open file <name>").
[[nodiscard]] TResult<std::vector<std::int32_t>> ReadSettingFileValues(const std::string& path);

// The 22 values of a file that must hold all of them (what goes to the box). A short file would
// leave fields of the box as they happen to be, so it is refused (Refused, naming the file, how
// many values it holds and its size as found on disk).
[[nodiscard]] TResult<TFieldValues> ReadCompleteSettingFile(const std::string& path);

// Stores the values with SetValue in canonical order, so every change handler
// runs as if the bars had been moved one after another. A short file leaves
// the fields it does not hold in full unchanged. Nothing changes if it cannot be read.
void ApplySettingValues(const std::vector<std::int32_t>& values, TAlignSetting& setting);
[[nodiscard]] TStatus LoadSettingFile(const std::string& path, TAlignSetting& setting);

}  // namespace trevok
