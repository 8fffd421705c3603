/*
 * Converts the 22 setting values to and from a 104-byte file image and moves that image to and
 * from disk. Saving takes a snapshot of the setting, lays out the image and hands it to the atomic
 * writer. Both ways of reading share one bounded read and one parser, then part: LoadSettingFile
 * applies however many values the file holds, while ReadCompleteSettingFile insists on all of
 * them.
 */
#include "files/SettingFile.h"

#include <algorithm>
#include <string_view>

#include "files/AtomicFile.h"
#include "files/RegularFile.h"

namespace trevok {

namespace {

constexpr char kMagic[] = "KVDQLX";

// Writes byte by byte, so the file is the same on any host and at needs no alignment. -2 is
// FFFFFFFE unsigned and goes out as FE FF FF FF.
void PutInt32(std::uint8_t* at, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(u >> (8 * i));
}

std::int32_t GetInt32(const std::uint8_t* at) {
    std::uint32_t u = 0;
    // Widened before the shift, because a byte of 0x80 or more shifted by 24 would not fit a
    // signed int. The caller must have four bytes at hand.
    for (int i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(at[i]) << (8 * i);
    return static_cast<std::int32_t>(u);
}

// The values held in full and the number of bytes read (at most 104).
TResult<std::vector<std::int32_t>> ReadValuesAndSize(const std::string& path, std::size_t& size) {
    // The classic message names the file only, missing or not.
    const TResult<std::string> read = ReadRegularFile(path, kSettingFileSize);
    if (!read) return TError{TErrorKind::Open, "Cannot open file " + path};
    const std::string& bytes = *read;
    size = bytes.size();
    return ParseSettingImage(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace

SettingImage BuildSettingImage(const TAlignSetting& setting) {
    return BuildSettingImage(SnapshotValues(setting));
}

SettingImage BuildSettingImage(const TFieldValues& values) {
    // Zeroed first: the six letters go in without their terminator, and bytes 6 and 7 stay 0.
    SettingImage image{};
    for (std::size_t i = 0; i < 6; ++i) image[i] = static_cast<std::uint8_t>(kMagic[i]);
    PutInt32(&image[8], 1);
    PutInt32(&image[12], 0);
    // Value i stands at 16 + 4 * i, so the first is at 16 and the last, 21, fills bytes 100 to
    // 103.
    for (int i = 0; i < kFieldCount; ++i)
        PutInt32(&image[kSettingHeaderSize + 4 * static_cast<std::size_t>(i)],
                 values[static_cast<std::size_t>(i)]);
    return image;
}

std::vector<std::int32_t> ParseSettingImage(const std::uint8_t* data, std::size_t size) {
    std::vector<std::int32_t> values;
    // A value cut off by the end is dropped. Of 50 bytes, 8 values come back, the last at 44, and
    // the two bytes from 48 on are ignored. Below 20 bytes the result is empty.
    for (std::size_t at = kSettingHeaderSize; at + 4 <= size && values.size() < kFieldCount;
         at += 4)
        values.push_back(GetInt32(data + at));
    return values;
}

TStatus SaveSettingFile(const std::string& path, const TAlignSetting& setting) {
    const SettingImage image = BuildSettingImage(setting);
    const std::string_view bytes(reinterpret_cast<const char*>(image.data()), image.size());
    const TStatus written = WriteFileAtomically(path, bytes);
    if (written) return {};
    // The classic message names the file only; a refused link keeps its reason, or nobody
    // could tell why a file that looks writable was left alone.
    if (written.Error().kind == TErrorKind::ForeignLink)
        return TError{TErrorKind::Create, written.Error().text};
    return TError{TErrorKind::Create, "Cannot create file " + path};
}

TResult<std::vector<std::int32_t>> ReadSettingFileValues(const std::string& path) {
    std::size_t size = 0;
    return ReadValuesAndSize(path, size);
}

TResult<TFieldValues> ReadCompleteSettingFile(const std::string& path) {
    std::size_t size = 0;
    const auto v = ReadValuesAndSize(path, size);
    if (!v) return v.Error();
    // Fewer than 22 values means fewer bytes than the read's limit: size is the whole file's.
    if (v->size() != static_cast<std::size_t>(kFieldCount))
        return TError{TErrorKind::Refused, path + " holds " + std::to_string(v->size()) +
                                               " of the 22 values (" + std::to_string(size) +
                                               " bytes; a setting file has " +
                                               std::to_string(kSettingFileSize) + ")"};
    TFieldValues values{};
    // The count was checked above, which keeps this copy within the array.
    std::copy(v->begin(), v->end(), values.begin());
    return values;
}

void ApplySettingValues(const std::vector<std::int32_t>& values, TAlignSetting& setting) {
    for (std::size_t i = 0; i < values.size() && i < kFieldCount; ++i)
        setting.SetValue(FieldAt(static_cast<int>(i)), values[i]);
}

TStatus LoadSettingFile(const std::string& path, TAlignSetting& setting) {
    const auto values = ReadSettingFileValues(path);
    if (!values) return values.Error();
    // Reached after the whole read has succeeded. A file that holds just a header, or less, counts
    // as a success and changes no field.
    ApplySettingValues(*values, setting);
    return {};
}

}  // namespace trevok
