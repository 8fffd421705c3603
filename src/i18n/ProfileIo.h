#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "i18n/ProfileFile.h"

namespace trevok {

enum class TProfileLoadStatus { Ok, Missing, Unreadable, TooLarge };

// Loads the file; Missing or Unreadable (a directory, a device, no permission) give an
// empty file, TooLarge the first kMaxProfileFileBytes.
[[nodiscard]] TProfileLoadStatus LoadProfileFile(const std::filesystem::path& path,
                                                 TProfileFile& out);

// The four private-profile operations the language files are read and written through.
// None throws; each reads the file anew.
[[nodiscard]] std::vector<std::u16string> GetProfileSectionNames(std::size_t size,
                                                                 const std::filesystem::path& path);
[[nodiscard]] std::u16string GetProfileString(std::u16string_view section, std::u16string_view key,
                                              std::u16string_view def, std::size_t size,
                                              const std::filesystem::path& path);
[[nodiscard]] std::int32_t GetProfileInt(std::u16string_view section, std::u16string_view key,
                                         std::int32_t def, const std::filesystem::path& path);
// The one read-modify-write of an INI file: loads it, lets change edit it (false: leave the
// file as it is), and replaces it through WriteFileAtomically, which leaves a file alone that
// the user may not write. A file that could not be read whole is never rewritten. Creates the
// file (UTF-8) as needed. False when nothing was written.
[[nodiscard]] bool UpdateProfileFile(const std::filesystem::path& path,
                                     const std::function<bool(TProfileFile&)>& change);
// One key through UpdateProfileFile.
[[nodiscard]] bool WriteProfileString(std::u16string_view section, std::u16string_view key,
                                      std::u16string_view value, const std::filesystem::path& path);

}  // namespace trevok
