// The one writer for whole files, on real files: who may replace what, and what the
// new file keeps of the old one.
#include "files/AtomicFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "support/ChildProcess.h"

using namespace trevok;
using namespace trevok::testing;
namespace fs = std::filesystem;

namespace {

// What a refusal for this reason says.
std::string Refusal(const fs::path& path, std::errc why) {
    return "Cannot create file " + path.string() + ": " + std::make_error_code(why).message();
}

struct Case {
    std::string name;            // relative to the folder
    std::optional<mode_t> mode;  // of the file before; none: it does not exist
    bool theirs;                 // owned by the user who writes (else by root)
    std::optional<std::errc> error;
    mode_t modeAfter;
};

class AtomicFile : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "atomicfile-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(dir, ec))
            if (e.is_directory()) fs::permissions(e.path(), fs::perms::owner_all, ec);
        fs::remove_all(dir, ec);
    }

    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    void Prepare(const std::vector<Case>& cases, const UserIds& user) {
        for (const Case& c : cases) {
            if (!c.mode) continue;
            std::ofstream(dir / c.name, std::ios::binary) << "old";
            if (c.theirs) GiveTo(user, dir / c.name);
            ASSERT_EQ(chmod((dir / c.name).c_str(), *c.mode), 0);
        }
    }

    // Writes every case (in a child as `user`, if given) and reports what went wrong.
    std::string WriteAll(const std::vector<Case>& cases, std::optional<UserIds> user) {
        return RunInChild(
            [&] {
                umask(027);
                std::string problems;
                for (const Case& c : cases) {
                    const TStatus written = WriteFileAtomically(dir / c.name, "new");
                    const std::string said = written ? "written" : written.Error().text;
                    if (c.error ? said != Refusal(dir / c.name, *c.error) : !written)
                        problems += c.name + ": " + said + "\n";
                    else if (!written && written.Error().kind != TErrorKind::Create)
                        problems += c.name + ": not of kind Create\n";
                }
                return problems;
            },
            user);
    }

    void CheckAfter(const std::vector<Case>& cases, const UserIds& user) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            struct stat st {};
            if (c.error && !c.mode) {
                EXPECT_NE(stat((dir / c.name).c_str(), &st), 0);
                continue;
            }
            ASSERT_EQ(stat((dir / c.name).c_str(), &st), 0);
            EXPECT_EQ(Read(dir / c.name), c.error ? "old" : "new");
            EXPECT_EQ(st.st_mode & 07777, c.modeAfter);
            EXPECT_EQ(st.st_uid, c.theirs ? user.uid : 0u);
            if (c.theirs) {
                EXPECT_EQ(st.st_gid, user.gid);
            }
        }
        // No temporary file is left behind anywhere.
        for (const auto& e : fs::recursive_directory_iterator(dir))
            EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
    }

    fs::path dir;
};

}  // namespace

TEST_F(AtomicFile, AnUnprivilegedUserReplacesOnlyWhatTheyMayWriteAndKeepsItsMode) {
    const UserIds user = UnprivilegedUser();
    GiveTo(user, dir);
    fs::create_directory(dir / "ro");
    GiveTo(user, dir / "ro");
    std::vector<Case> cases = {
        {"new", std::nullopt, true, std::nullopt, 0640},  // 0666 less the umask
        {"private", 0600, true, std::nullopt, 0600},
        {"odd", 0604, true, std::nullopt, 0604},
        {"readonly", 0444, true, std::errc::permission_denied, 0444},
        {"ro/file", 0644, true, std::errc::permission_denied, 0644},  // folder not writable
        {"ro/new", std::nullopt, true, std::errc::permission_denied, 0},
    };
    if (geteuid() == 0) cases.push_back({"roots", 0644, false, std::errc::permission_denied, 0644});
    Prepare(cases, user);
    ASSERT_EQ(chmod((dir / "ro").c_str(), 0555), 0);

    EXPECT_EQ(WriteAll(cases, user), "");
    CheckAfter(cases, user);
}

TEST_F(AtomicFile, RootLeavesFilesThatNobodyMayWriteAndKeepsOwnerAndGroup) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    const UserIds user = UnprivilegedUser();
    const std::vector<Case> cases = {
        {"users", 0640, true, std::nullopt, 0640},
        {"setgid", 02664, true, std::nullopt, 02664},
        {"readonly", 0444, true, std::errc::permission_denied, 0444},
        {"rootonly", 0400, false, std::errc::permission_denied, 0400},
        {"roots", 0600, false, std::nullopt, 0600},
    };
    Prepare(cases, user);
    EXPECT_EQ(WriteAll(cases, std::nullopt), "");
    CheckAfter(cases, user);
}

TEST_F(AtomicFile, WhatIsNoRegularFileIsNeverReplaced) {
    fs::create_directory(dir / "folder");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0666), 0);
    fs::create_symlink("fifo", dir / "link");
    const struct {
        fs::path path;
        std::errc why;
    } refused[] = {
        {dir / "folder", std::errc::is_a_directory},
        {dir / "fifo", std::errc::invalid_argument},
        {dir / "link", std::errc::invalid_argument},
        {dir / "nowhere" / "x", std::errc::no_such_file_or_directory},
    };
    for (const auto& r : refused) {
        for (const TStatus& s : {CheckFileWritable(r.path), WriteFileAtomically(r.path, "x")}) {
            ASSERT_FALSE(s) << r.path;
            EXPECT_EQ(s.Error().kind, TErrorKind::Create);
            EXPECT_EQ(s.Error().text, Refusal(r.path, r.why));
        }
    }
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
    EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
    EXPECT_TRUE(fs::is_symlink(dir / "link"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 3);
}

// A link planted by another user in a folder others may write (a shared backup folder) is not
// followed, by root or by anyone: the file it points at keeps its contents. The user's own links
// and root's are followed as before, also when they lead to a folder on the way.
TEST_F(AtomicFile, LinksOfOtherUsersAreNeverFollowed) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to hand links to other users";
    const UserIds user = UnprivilegedUser();
    const uid_t stranger = user.uid - 1;  // neither root nor the user
    ASSERT_EQ(chmod(dir.c_str(), 01777), 0);
    fs::create_directory(dir / "elsewhere");
    ASSERT_EQ(chmod((dir / "elsewhere").c_str(), 01777), 0);
    auto link = [&](const std::string& target, const std::string& name, uid_t owner) {
        fs::create_symlink(target, dir / name);
        ASSERT_EQ(lchown((dir / name).c_str(), owner, static_cast<gid_t>(-1)), 0);
    };
    struct Row {
        const char* name;
        uid_t linkOwner;
        bool asUser;   // written by the unprivileged user, else by root
        bool refused;  // as a foreign link, the victim untouched
    };
    const Row rows[] = {
        {"planted", user.uid, false, true},
        {"stranger", stranger, true, true},
        {"roots", 0, true, false},
        {"own", user.uid, true, false},
        {"via/victim", user.uid, false, true},  // a folder on the way
        {"chain", 0, false, true},              // root's link to a planted one
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::ofstream(dir / "victim", std::ios::trunc) << "old";
        GiveTo(user, dir / "victim");  // so that the user may replace it in a sticky folder
        const std::string name = row.name;
        if (name == "via/victim")
            link(".", "via", row.linkOwner);
        else if (name == "chain")
            link("planted", "chain", 0);
        else
            link("victim", name, row.linkOwner);
        if (name == "chain") link("victim", "planted", user.uid);
        const std::string result = RunInChild(
            [&] {
                const TStatus written = WriteFileAtomically(dir / name, "new");
                if (row.refused == written.Ok())
                    return "got: " + (written ? "written" : written.Error().text);
                if (!written &&
                    (written.Error().kind != TErrorKind::ForeignLink ||
                     written.Error().text.find("belongs to another user") == std::string::npos))
                    return "other error: " + written.Error().text;
                return std::string();
            },
            row.asUser ? std::optional<UserIds>(user) : std::nullopt);
        EXPECT_EQ(result, "");
        EXPECT_EQ(Read(dir / "victim"), row.refused ? "old" : "new");
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / fs::path(name).begin()->string())));
        std::error_code ec;
        fs::remove(dir / fs::path(name).begin()->string(), ec);
        fs::remove(dir / "planted", ec);
    }
}
