#include "i18n/ProfileIo.h"

#include "files/AtomicFile.h"
#include "files/RegularFile.h"

namespace trevok {
namespace fs = std::filesystem;

namespace {

// Reads at most kMaxProfileFileBytes + 1 bytes, so a huge file costs no more than that.
TProfileLoadStatus ReadCapped(const fs::path& path, std::string& out) {
    // Not only folders: a FIFO or a device could block or never end.
    TResult<std::string> read = ReadRegularFile(path, kMaxProfileFileBytes + 1);
    if (!read) {
        out.clear();
        return read.Error().kind == TErrorKind::Missing ? TProfileLoadStatus::Missing
                                                        : TProfileLoadStatus::Unreadable;
    }
    out = *std::move(read);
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
    // Private-profile reads: a file that cannot be read gives the defaults.
    static_cast<void>(LoadProfileFile(path, file));
    return file.SectionNames(size);
}

std::u16string GetProfileString(std::u16string_view section, std::u16string_view key,
                                std::u16string_view def, std::size_t size, const fs::path& path) {
    TProfileFile file;
    // Private-profile reads: a file that cannot be read gives the defaults.
    static_cast<void>(LoadProfileFile(path, file));
    return file.GetString(section, key, def, size);
}

std::int32_t GetProfileInt(std::u16string_view section, std::u16string_view key, std::int32_t def,
                           const fs::path& path) {
    TProfileFile file;
    // Private-profile reads: a file that cannot be read gives the defaults.
    static_cast<void>(LoadProfileFile(path, file));
    return file.GetInt(section, key, def);
}

bool UpdateProfileFile(const fs::path& path, const std::function<bool(TProfileFile&)>& change) {
    TProfileFile file;
    const auto status = LoadProfileFile(path, file);
    // Rewriting what we could not read whole would lose the rest of it.
    if (status == TProfileLoadStatus::Unreadable || status == TProfileLoadStatus::TooLarge) {
        return false;
    }
    if (!change(file)) return false;
    return WriteFileAtomically(path, file.ToBytes()).Ok();
}

bool WriteProfileString(std::u16string_view section, std::u16string_view key,
                        std::u16string_view value, const fs::path& path) {
    return UpdateProfileFile(
        path, [&](TProfileFile& file) { return file.SetString(section, key, value); });
}

}  // namespace trevok
