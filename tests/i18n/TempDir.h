/*
 * Gives tests a scratch directory that lives as long as its object, and helpers that write and
 * read whole files byte for byte.
 */
#pragma once
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace trevok::test {

// A fresh directory under the system's temporary directory, removed again afterwards.
class TTempDir {
public:
    TTempDir() {
        std::random_device random;
        path_ = std::filesystem::temp_directory_path() /
                ("trevok-i18n-" + std::to_string(random()) + std::to_string(random()));
        std::filesystem::create_directories(path_);
    }
    ~TTempDir() {
        std::error_code ec;
        // A test may have taken rights away, so the owner's are added back before the removal,
        // which needs them. Filesystem errors go into ec, because a throw from a destructor would
        // end the program.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would remove the same directory when it goes, perhaps while the other object is still
    // in use.
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

inline void WriteBytes(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string ReadBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    // A file that cannot be opened reads as an empty string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace trevok::test
