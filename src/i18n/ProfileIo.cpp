#include <cstdio>
#include <fstream>
#include <optional>
#include <random>

#include "i18n/ProfileIni.h"

namespace trevok {
namespace fs = std::filesystem;

namespace {

// Reads at most kMaxProfileFileBytes + 1 bytes, so a huge file costs no more than that.
TProfileLoadStatus ReadCapped(const fs::path& path, std::string& out) {
    out.clear();
    std::error_code ec;
    const auto st = fs::status(path, ec);
    if (ec || !fs::exists(st)) {
        return ec && ec != std::errc::no_such_file_or_directory ? TProfileLoadStatus::Unreadable
                                                                : TProfileLoadStatus::Missing;
    }
    // Not only directories: a FIFO or device could block or never end.
    if (!fs::is_regular_file(st)) return TProfileLoadStatus::Unreadable;
    std::ifstream in(path, std::ios::binary);
    if (!in) return TProfileLoadStatus::Unreadable;
    constexpr std::size_t kChunk = 64 * 1024;
    while (out.size() <= kMaxProfileFileBytes) {
        const auto old = out.size();
        out.resize(old + kChunk);
        in.read(out.data() + old, static_cast<std::streamsize>(kChunk));
        out.resize(old + static_cast<std::size_t>(in.gcount()));
        if (in.bad()) {
            out.clear();
            return TProfileLoadStatus::Unreadable;
        }
        if (!in) break;
    }
    if (out.size() > kMaxProfileFileBytes) {
        out.resize(kMaxProfileFileBytes);
        return TProfileLoadStatus::TooLarge;
    }
    return TProfileLoadStatus::Ok;
}

bool WriteAll(std::FILE* f, std::string_view bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && std::fflush(f) == 0;
}

}  // namespace

TProfileLoadStatus LoadProfileFile(const fs::path& path, TProfileFile& out) {
    std::string bytes;
    const auto status = ReadCapped(path, bytes);
    out = TProfileFile::FromBytes(bytes);
    return status;
}

bool ReplaceFileContents(const fs::path& path, std::string_view bytes) {
    std::error_code ec;
    fs::path target = path;
    if (fs::is_symlink(path, ec)) {
        target = fs::weakly_canonical(path, ec);
        if (ec) return false;
    }
    const auto st = fs::status(target, ec);
    const bool exists = !ec && fs::exists(st);
    std::optional<fs::perms> keepPerms;
    if (exists) {
        if (!fs::is_regular_file(st)) return false;
        // Renaming over it would succeed even so; a read-only file is meant to stay.
        if ((st.permissions() & fs::perms::owner_write) == fs::perms::none) return false;
        std::FILE* probe = std::fopen(target.c_str(), "ab");
        if (!probe) return false;
        std::fclose(probe);
        keepPerms = st.permissions();
    }

    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::random_device random;
    fs::path temp;
    std::FILE* f = nullptr;
    for (int attempt = 0; attempt < 16 && !f; ++attempt) {
        temp = dir / ("." + target.filename().string() + ".tmp" + std::to_string(random()));
        f = std::fopen(temp.c_str(), "wbx");
    }
    if (!f) return false;
    const bool written = WriteAll(f, bytes);
    const bool closed = std::fclose(f) == 0;
    std::error_code permsError;
    if (written && closed && keepPerms) fs::permissions(temp, *keepPerms, permsError);
    if (!written || !closed || permsError) {
        fs::remove(temp, ec);
        return false;
    }
    fs::rename(temp, target, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        return false;
    }
    return true;
}

std::vector<std::u16string> GetProfileSectionNames(std::size_t size, const fs::path& path) {
    TProfileFile file;
    LoadProfileFile(path, file);
    return file.SectionNames(size);
}

std::u16string GetProfileString(std::u16string_view section, std::u16string_view key,
                                std::u16string_view def, std::size_t size, const fs::path& path) {
    TProfileFile file;
    LoadProfileFile(path, file);
    return file.GetString(section, key, def, size);
}

std::int32_t GetProfileInt(std::u16string_view section, std::u16string_view key, std::int32_t def,
                           const fs::path& path) {
    TProfileFile file;
    LoadProfileFile(path, file);
    return file.GetInt(section, key, def);
}

bool WriteProfileString(std::u16string_view section, std::u16string_view key,
                        std::u16string_view value, const fs::path& path) {
    TProfileFile file;
    const auto status = LoadProfileFile(path, file);
    // Rewriting what we could not read whole would lose the rest of it.
    if (status == TProfileLoadStatus::Unreadable || status == TProfileLoadStatus::TooLarge) {
        return false;
    }
    if (!file.SetString(section, key, value)) return false;
    return ReplaceFileContents(path, file.ToBytes());
}

}  // namespace trevok
