#include "files/SettingFile.h"

#include <string_view>

#include "files/AtomicFile.h"
#include "files/RegularFile.h"

namespace trevok {

namespace {

constexpr char kMagic[] = "KVDQLX";

void PutInt32(std::uint8_t* at, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(u >> (8 * i));
}

std::int32_t GetInt32(const std::uint8_t* at) {
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(at[i]) << (8 * i);
    return static_cast<std::int32_t>(u);
}

[[noreturn]] void CannotCreate(const std::string& path) {
    throw SettingFileError("Cannot create file " + path);
}

[[noreturn]] void CannotOpen(const std::string& path) {
    throw SettingFileError("Cannot open file " + path);
}

}  // namespace

SettingImage BuildSettingImage(const TAlignSetting& setting) {
    return BuildSettingImage(SnapshotValues(setting));
}

SettingImage BuildSettingImage(const TFieldValues& values) {
    SettingImage image{};
    for (std::size_t i = 0; i < 6; ++i) image[i] = static_cast<std::uint8_t>(kMagic[i]);
    PutInt32(&image[8], 1);
    PutInt32(&image[12], 0);
    for (int i = 0; i < kFieldCount; ++i)
        PutInt32(&image[kSettingHeaderSize + 4 * static_cast<std::size_t>(i)],
                 values[static_cast<std::size_t>(i)]);
    return image;
}

std::vector<std::int32_t> ParseSettingImage(const std::uint8_t* data, std::size_t size) {
    std::vector<std::int32_t> values;
    for (std::size_t at = kSettingHeaderSize; at + 4 <= size && values.size() < kFieldCount;
         at += 4)
        values.push_back(GetInt32(data + at));
    return values;
}

void SaveSettingFile(const std::string& path, const TAlignSetting& setting) {
    const SettingImage image = BuildSettingImage(setting);
    const std::string_view bytes(reinterpret_cast<const char*>(image.data()), image.size());
    if (WriteFileAtomically(path, bytes)) CannotCreate(path);
}

std::vector<std::int32_t> ReadSettingFileValues(const std::string& path) {
    std::string bytes;
    if (ReadRegularFile(path, kSettingFileSize, bytes)) CannotOpen(path);
    return ParseSettingImage(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

void ApplySettingValues(const std::vector<std::int32_t>& values, TAlignSetting& setting) {
    for (std::size_t i = 0; i < values.size() && i < kFieldCount; ++i)
        setting.SetValue(FieldAt(static_cast<int>(i)), values[i]);
}

void LoadSettingFile(const std::string& path, TAlignSetting& setting) {
    ApplySettingValues(ReadSettingFileValues(path), setting);
}

}  // namespace trevok
