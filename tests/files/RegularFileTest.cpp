// The one reader of whole files: what it refuses, how it says so, and which refusals mean
// that the file is simply not there (the language files fall back to defaults on those).
#include "files/RegularFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

using namespace trevok;
namespace fs = std::filesystem;

namespace {

TEST(RegularFile, ReadsUpToTheLimitAndTellsAMissingFileFromOneThatCannotBeRead) {
    std::random_device random;
    const fs::path dir = fs::temp_directory_path() / ("trevok-read-" + std::to_string(random()));
    fs::create_directories(dir / "folder");
    std::ofstream(dir / "file", std::ios::binary) << "0123456789";
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);

    const TResult<std::string> all = ReadRegularFile(dir / "file", 100);
    ASSERT_TRUE(all) << all.Error().text;
    EXPECT_EQ(*all, "0123456789");
    const TResult<std::string> part = ReadRegularFile(dir / "file", 4);
    ASSERT_TRUE(part) << part.Error().text;
    EXPECT_EQ(*part, "0123");

    const struct {
        fs::path path;
        TErrorKind kind;
        std::string why;
    } refused[] = {
        {dir / "none", TErrorKind::Missing, "No such file or directory"},
        {dir / "file" / "sub", TErrorKind::Missing, "Not a directory"},
        {dir / "folder", TErrorKind::Open, "Is a directory"},
        {dir / "fifo", TErrorKind::Open, "it is no regular file"},  // without waiting
        {"/dev/zero", TErrorKind::Open, "it is no regular file"},
    };
    for (const auto& r : refused) {
        const TResult<std::string> read = ReadRegularFile(r.path, 100);
        ASSERT_FALSE(read) << r.path;
        EXPECT_EQ(read.Error().kind, r.kind) << r.path;
        EXPECT_EQ(read.Error().text, "Cannot open file " + r.path.string() + ": " + r.why);
    }
    fs::remove_all(dir);
}

}  // namespace
