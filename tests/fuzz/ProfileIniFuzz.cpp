// Feeds arbitrary bytes to the language-file reader as file contents, then writes a key
// into them. Besides crashes it checks that the reader keeps every byte, and that a value
// written reads back as written.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "i18n/ProfileFile.h"
#include "i18n/Utf.h"

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using trevok::TProfileFile;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto file = TProfileFile::FromBytes(bytes);
    Check(file.ToBytes() == bytes.substr(0, trevok::kMaxProfileFileBytes));

    const auto names = file.SectionNames(1024);
    std::size_t used = 1;
    for (const auto& name : names) {
        used += name.size() + 1;
        file.GetString(name, u"Str0", u"d", 64);
        file.GetInt(name, u"UI", 65535);
    }
    Check(used <= 1024);

    // Section, key and value for a write come from the tail of the input.
    const std::size_t tail = size < 24 ? size : 24;
    const auto part = trevok::Utf8ToUtf16(bytes.substr(size - tail));
    // Well-formed pieces: a cut may halve a surrogate pair, which no file can hold.
    auto piece = [&](std::size_t from, std::size_t n) {
        return trevok::Utf8ToUtf16(trevok::Utf16ToUtf8(part.substr(from, n)));
    };
    const std::u16string section = piece(0, part.size() / 3);
    const std::u16string key = piece(part.size() / 3, part.size() / 3);
    const std::u16string value = piece(2 * (part.size() / 3), std::u16string::npos);
    auto written = file;
    if (written.SetString(section, key, value)) {
        const auto again = TProfileFile::FromBytes(written.ToBytes());
        Check(again.GetEncoding() == file.GetEncoding());
        if (written.ToBytes().size() <= trevok::kMaxProfileFileBytes) {
            Check(again.GetString(section, key, u"\uFFFF", 64) == value.substr(0, 63) ||
                  value.size() > 63);
        }
    } else {
        Check(written.ToBytes() == file.ToBytes());
    }
    return 0;
}
