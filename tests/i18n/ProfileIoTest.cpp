/*
 * Checks profile reads and writes against real files, comparing the bytes, permissions and
 * directory entries left behind as well as the return values. Each test works in its own temporary
 * directory, so none depends on another's files or on the order they run in. Where a write is
 * refused, the tests look at the file again to see that it is unchanged.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "TempDir.h"
#include "i18n/ProfileIo.h"

namespace trevok {
namespace {
namespace fs = std::filesystem;
using test::ReadBytes;
using test::TTempDir;
using test::WriteBytes;

std::vector<fs::path> Entries(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename());
    return out;
}

TEST(ProfileIo, WriteCreatesTheFileAndLeavesNoTemporaryBehind) {
    TTempDir dir;
    const auto ini = dir / "SYSTEM.INI";
    // No file exists yet, so the default passed in comes back, and it comes back as 65535 rather
    // than wrapped to a signed 16-bit value.
    EXPECT_EQ(GetProfileInt(u"SYSTEM", u"UI", 65535, ini), 65535);
    EXPECT_TRUE(GetProfileSectionNames(1024, ini).empty());

    ASSERT_TRUE(WriteProfileString(u"SYSTEM", u"UI", u"0", ini));
    // Section and key match without regard to case, so this replaces the value, and the spelling
    // of the first write stays: UI=3 under [SYSTEM], with no second entry.
    ASSERT_TRUE(WriteProfileString(u"system", u"ui", u"3", ini));
    EXPECT_EQ(ReadBytes(ini), "[SYSTEM]\r\nUI=3\r\n");
    EXPECT_EQ(GetProfileInt(u"SYSTEM", u"UI", 65535, ini), 3);
    EXPECT_EQ(Entries(dir.Path()), std::vector<fs::path>{"SYSTEM.INI"});
}

TEST(ProfileIo, RewriteKeepsPermissionsAndFollowsSymbolicLinks) {
    TTempDir dir;
    const auto real = dir / "real.ini";
    const auto link = dir / "UI.INI";
    WriteBytes(real, "[A]\nk=1\n");
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink(real, link);

    ASSERT_TRUE(WriteProfileString(u"A", u"k", u"2", link));
    EXPECT_TRUE(fs::is_symlink(link));
    // The file used bare line feeds, and the rewrite keeps them instead of the CR LF that a newly
    // created file gets.
    EXPECT_EQ(ReadBytes(real), "[A]\nk=2\n");
    EXPECT_EQ(fs::status(real).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(ProfileIo, ReadOnlyFileIsNotReplaced) {
    TTempDir dir;
    const auto ini = dir / "SYSTEM.INI";
    WriteBytes(ini, "[SYSTEM]\nUI=2\n");
    fs::permissions(ini, fs::perms::owner_read | fs::perms::group_read);
    EXPECT_FALSE(WriteProfileString(u"SYSTEM", u"UI", u"0", ini));
    EXPECT_EQ(ReadBytes(ini), "[SYSTEM]\nUI=2\n");
    EXPECT_EQ(GetProfileInt(u"SYSTEM", u"UI", 65535, ini), 2);
}

TEST(ProfileIo, NoRegularFileReadsAsMissingAndIsNotWritten) {
    TTempDir dir;
    const auto asDir = dir / "UI.INI";
    fs::create_directory(asDir);
    EXPECT_EQ(GetProfileString(u"A", u"k", u"d", 64, asDir), u"d");
    EXPECT_FALSE(WriteProfileString(u"A", u"k", u"v", asDir));
    EXPECT_TRUE(fs::is_directory(asDir));

    // Opening a FIFO for reading would wait for a writer forever.
    const auto fifo = dir / "fifo.ini";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(GetProfileString(u"A", u"k", u"d", 64, fifo), u"d");
    EXPECT_FALSE(WriteProfileString(u"A", u"k", u"v", fifo));
}

TEST(ProfileIo, OversizedFileIsReadInPartAndNeverRewritten) {
    TTempDir dir;
    const auto ini = dir / "UI.INI";
    // One endless line after the first section: reading must not need it whole.
    std::string bytes = "[A]\nk=v\n[B]\nx=" + std::string(kMaxProfileFileBytes, 'y') + "\n[C]\n";
    WriteBytes(ini, bytes);
    TProfileFile file;
    // The run of y alone is kMaxProfileFileBytes long, so the file is over the limit whatever
    // surrounds it.
    EXPECT_EQ(LoadProfileFile(ini, file), TProfileLoadStatus::TooLarge);
    EXPECT_EQ(GetProfileString(u"A", u"k", u"d", 64, ini), u"v");
    // [B] starts before the limit and is listed, while [C] comes after the long line, past the
    // limit, and is not.
    EXPECT_EQ(GetProfileSectionNames(1024, ini), (std::vector<std::u16string>{u"A", u"B"}));
    EXPECT_FALSE(WriteProfileString(u"A", u"k", u"w", ini));
    EXPECT_EQ(fs::file_size(ini), bytes.size());
}

}  // namespace
}  // namespace trevok
