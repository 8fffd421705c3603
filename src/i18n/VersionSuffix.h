#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace trevok {

struct TFileVersion {
    std::uint16_t major = 0;
    std::uint16_t minor = 0;
    std::uint16_t release = 0;
    std::uint16_t build = 0;
};

// What an executable may carry: nothing at all (nullopt), or version information with or
// without the fixed four-part record.
struct TVersionInfo {
    std::optional<TFileVersion> fixedRecord;
};

inline constexpr std::size_t kMaxWindowTitleUnits = 255;

// "" without version information, "  V" without the record, otherwise "  V" + major + "."
// + minor, release and build run together: 1.0.2.2 gives "  V1.022".
std::u16string FormatVersionSuffix(const std::optional<TVersionInfo>& info);

// The version this program was built as (CMake's project version).
TFileVersion CompiledFileVersion();

// The suffix of this program's own version.
std::u16string BuildVersionSuffix();

// The same short text ahead of every language's title.
std::u16string TitlePrefix();

// TitlePrefix + title caption + version suffix, cut to 255 UTF-16 units.
std::u16string MakeWindowTitle(std::u16string_view titleCaption, std::u16string_view versionSuffix);

}  // namespace trevok
