/*
 * Checks where the program keeps its files: which configuration and data folders follow from given
 * environment values, how an installed layout is recognised, and how missing folders are created.
 * The folder choice is tested on plain strings; the other two tests work in a scratch folder that
 * is removed afterwards.
 */
#include "files/AppPaths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

using namespace trevok;
namespace fs = std::filesystem;

namespace {

class ScratchDir {
public:
    // mkdtemp writes the final name over the X's, so it needs a writable array rather than a
    // string literal.
    ScratchDir() {
        char name[] = "/tmp/trevok-paths-XXXXXX";
        path_ = mkdtemp(name);
    }
    ~ScratchDir() {
        // With an error code, remove_all reports a failed removal without throwing a filesystem
        // error out of the destructor.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }

private:
    std::string path_;
};

TEST(AppPaths, ConfigDirectoryFollowsWritabilityLayoutAndXdg) {
    struct Case {
        const char* name;
        TPathEnvironment env;
        bool writable, installed;
        std::string want;
    };
    // The program's own folder is used only if it is known, writable and not an installed one;
    // otherwise an absolute XDG_CONFIG_HOME wins over the home folder's .config.
    const Case cases[] = {
        {"portable folder", {"/opt/tool/", "/home/u", "", ""}, true, false, "/opt/tool/"},
        {"build tree without slash", {"/w/build", "/home/u", "", ""}, true, false, "/w/build/"},
        {"read-only prefix",
         {"/usr/bin/", "/home/u", "", ""},
         false,
         false,
         "/home/u/.config/trevok-align/"},
        {"installed, even writable (root)",
         {"/usr/bin/", "/root", "", ""},
         true,
         true,
         "/root/.config/trevok-align/"},
        {"XDG_CONFIG_HOME",
         {"/usr/bin/", "/home/u", "/cfg", ""},
         false,
         true,
         "/cfg/trevok-align/"},
        {"relative XDG_CONFIG_HOME is ignored",
         {"/usr/bin/", "/home/u", "cfg", ""},
         false,
         true,
         "/home/u/.config/trevok-align/"},
        {"unknown executable",
         {"", "/home/u", "", ""},
         true,
         false,
         "/home/u/.config/trevok-align/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConfigDirectory(c.env, c.writable, c.installed), c.want) << c.name;

    EXPECT_EQ(DataDirectory({"/usr/bin/", "/home/u", "", ""}),
              "/home/u/.local/share/trevok-align/");
    EXPECT_EQ(DataDirectory({"/usr/bin/", "/home/u", "", "/data/"}), "/data/trevok-align/");
}

TEST(AppPaths, InstalledLayoutIsABinBesideOurShare) {
    ScratchDir root;
    fs::create_directories(root / "prefix/bin");
    fs::create_directories(root / "prefix/share/metainfo");
    fs::create_directories(root / "build");
    // A folder named bin is not enough; the metainfo file under the neighbouring share decides, as
    // the same call after creating it shows.
    EXPECT_FALSE(IsInstalledLayout(root / "prefix/bin/"));
    std::ofstream(root / "prefix/share/metainfo/com.trevok.AlignTool.metainfo.xml") << "<x/>";
    EXPECT_TRUE(IsInstalledLayout(root / "prefix/bin/"));
    EXPECT_TRUE(IsInstalledLayout(root / "prefix/bin"));
    EXPECT_FALSE(IsInstalledLayout(root / "build/"));
    EXPECT_FALSE(IsInstalledLayout(""));
}

TEST(AppPaths, EnsureDirectoryCreatesPrivateFoldersAndNamesWhatIsInTheWay) {
    ScratchDir root;
    const TStatus made = EnsureDirectory(root / "home/.config/trevok-align/");
    ASSERT_TRUE(made) << made.Error().text;
    struct stat st {};
    ASSERT_EQ(stat((root / "home/.config/trevok-align").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(EnsureDirectory(root / "home/.config/trevok-align")) << "exists already";

    std::ofstream(root / "file") << "x";
    const TStatus blocked = EnsureDirectory(root / "file/sub/");
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.Error().kind, TErrorKind::Create);
    // The message names the existing file that blocks the way, not the folder that was asked for
    // below it.
    EXPECT_NE(blocked.Error().text.find("Cannot create folder " + std::string(root / "file")),
              std::string::npos)
        << blocked.Error().text;
}

}  // namespace
