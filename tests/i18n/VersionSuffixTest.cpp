/*
 * Pins the exact text of version suffixes and window titles, including where an overlong title is
 * cut. Fixed versions are compared with literal strings, and the build's own suffix with one put
 * together from the version macros.
 */
#include <gtest/gtest.h>

#include "i18n/VersionSuffix.h"
#include "trevok_version.h"

namespace trevok {
namespace {

TEST(VersionSuffix, FormatsMajorThenTheRestRunTogether) {
    struct {
        std::optional<TVersionInfo> info;
        std::u16string expected;
    } cases[] = {
        {std::nullopt, u""},
        {TVersionInfo{}, u"  V"},
        {TVersionInfo{TFileVersion{1, 0, 2, 2}}, u"  V1.022"},
        {TVersionInfo{TFileVersion{1, 10, 0, 3}}, u"  V1.1003"},
        {TVersionInfo{TFileVersion{2, 13, 0, 7}}, u"  V2.1307"},
        {TVersionInfo{TFileVersion{65535, 65535, 65535, 65535}}, u"  V65535.655356553565535"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatVersionSuffix(c.info), c.expected);
}

TEST(VersionSuffix, OwnVersionComesFromTheProjectVersion) {
    const std::string expected =
        "  V" + std::to_string(TREVOK_VERSION_MAJOR) + "." + std::to_string(TREVOK_VERSION_MINOR) +
        std::to_string(TREVOK_VERSION_PATCH) + std::to_string(TREVOK_VERSION_TWEAK);
    EXPECT_EQ(BuildVersionSuffix(), std::u16string(expected.begin(), expected.end()));
}

TEST(WindowTitle, PrefixCaptionAndSuffixCutTo255Units) {
    const auto prefix = TitlePrefix();
    ASSERT_FALSE(prefix.empty());
    EXPECT_EQ(MakeWindowTitle(u"Trevok Align Tool", u"  V1.022"),
              prefix + u"Trevok Align Tool  V1.022");
    EXPECT_EQ(MakeWindowTitle(u"", u"  V1.022"), prefix + u"  V1.022");

    const auto longTitle = MakeWindowTitle(std::u16string(300, u'x'), u"  V1.022");
    EXPECT_EQ(longTitle.size(), kMaxWindowTitleUnits);
    EXPECT_EQ(longTitle.substr(0, prefix.size()), prefix);

    // A character outside the basic plane is not split at the cut.
    std::u16string caption(kMaxWindowTitleUnits - prefix.size() - 1, u'x');
    caption += u"😀";
    const auto cut = MakeWindowTitle(caption, u"");
    // Prefix, x run and the emoji's two units make one unit more than the limit. A cut at the
    // limit would leave half a surrogate pair, so both halves go and the title ends one unit
    // short.
    EXPECT_EQ(cut, prefix + caption.substr(0, caption.size() - 2));
}

}  // namespace
}  // namespace trevok
