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
TProfileLoadStatus LoadProfileFile(const std::filesystem::path& path, TProfileFile& out);

// The four private-profile operations the language files are read and written through.
// None throws; each reads the file anew.
std::vector<std::u16string> GetProfileSectionNames(std::size_t size,
                                                   const std::filesystem::path& path);
std::u16string GetProfileString(std::u16string_view section, std::u16string_view key,
                                std::u16string_view def, std::size_t size,
                                const std::filesystem::path& path);
std::int32_t GetProfileInt(std::u16string_view section, std::u16string_view key, std::int32_t def,
                           const std::filesystem::path& path);
// Reads the file, lets change edit it and writes it back in one piece: created (UTF-8) as
// needed, replaced through WriteFileAtomically, which leaves a file alone that the user may not
// write. A file that could not be read whole is not rewritten. False when nothing was written
// (change returning false writes nothing either).
[[nodiscard]] bool UpdateProfileFile(const std::filesystem::path& path,
                                     const std::function<bool(TProfileFile&)>& change);
// One key through UpdateProfileFile.
[[nodiscard]] bool WriteProfileString(std::u16string_view section, std::u16string_view key,
                                      std::u16string_view value, const std::filesystem::path& path);

}  // namespace trevok
