/*
 * Builds the window title from a fixed prefix, a caption and a version suffix. The suffix comes
 * from version information that may be absent or lack its numbers; for this program it is made
 * from the project version macros, so it carries numbers. The numbers are checked at compile time,
 * the title's length when it is put together.
 */
#include "i18n/VersionSuffix.h"

#include <array>

#include "i18n/Utf.h"
#include "trevok_version.h"

namespace trevok {
namespace {

// "+ 0" keeps a part that the project version leaves out (an empty macro) at zero.
constexpr long kVersionParts[] = {(TREVOK_VERSION_MAJOR + 0), (TREVOK_VERSION_MINOR + 0),
                                  (TREVOK_VERSION_PATCH + 0), (TREVOK_VERSION_TWEAK + 0)};
// CompiledFileVersion narrows the parts to 16 bits with casts that would silently drop the upper
// bits of a larger number.
static_assert(kVersionParts[0] >= 0 && kVersionParts[0] <= 0xFFFF && kVersionParts[1] >= 0 &&
                  kVersionParts[1] <= 0xFFFF && kVersionParts[2] >= 0 &&
                  kVersionParts[2] <= 0xFFFF && kVersionParts[3] >= 0 && kVersionParts[3] <= 0xFFFF,
              "each part of the project version must fit into 16 bits");

std::u16string Decimal(unsigned n) { return Utf8ToUtf16(std::to_string(n)); }

}  // namespace

std::u16string FormatVersionSuffix(const std::optional<TVersionInfo>& info) {
    if (!info) return {};
    std::u16string suffix = u"  V";
    if (!info->fixedRecord) return suffix;
    const TFileVersion& v = *info->fixedRecord;
    suffix += Decimal(v.major);
    suffix += u'.';
    suffix += Decimal(v.minor);
    suffix += Decimal(v.release);
    suffix += Decimal(v.build);
    return suffix;
}

TFileVersion CompiledFileVersion() {
    return {
        static_cast<std::uint16_t>(kVersionParts[0]), static_cast<std::uint16_t>(kVersionParts[1]),
        static_cast<std::uint16_t>(kVersionParts[2]), static_cast<std::uint16_t>(kVersionParts[3])};
}

std::u16string BuildVersionSuffix() {
    return FormatVersionSuffix(TVersionInfo{CompiledFileVersion()});
}

std::u16string TitlePrefix() {
    // Put together here rather than kept as one literal.
    constexpr std::array<char16_t, 3> parts = {u':', u':', u' '};
    return std::u16string(parts.begin(), parts.end());
}

std::u16string MakeWindowTitle(std::u16string_view titleCaption,
                               std::u16string_view versionSuffix) {
    std::u16string title = TitlePrefix();
    title += titleCaption;
    title += versionSuffix;
    if (title.size() > kMaxWindowTitleUnits) {
        title.resize(kMaxWindowTitleUnits);
        // The cut may fall inside a surrogate pair. The half left at the end is dropped, so such a
        // title has 254 units.
        if (title.back() >= 0xD800 && title.back() <= 0xDBFF) title.pop_back();
    }
    return title;
}

}  // namespace trevok
