#include <fstream>

#include "files/AtomicFile.h"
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

}  // namespace

TProfileLoadStatus LoadProfileFile(const fs::path& path, TProfileFile& out) {
    std::string bytes;
    const auto status = ReadCapped(path, bytes);
    out = TProfileFile::FromBytes(bytes);
    return status;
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
    return !WriteFileAtomically(path, file.ToBytes());
}

}  // namespace trevok
