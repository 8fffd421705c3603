// Arbitrary bytes as a setting file (.QLX): the values held in full are read, never more than
// 22, and a file built from them reads back to the same values.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzCheck.h"
#include "files/SettingFile.h"

using trevok::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::int32_t> values = trevok::ParseSettingImage(data, size);
    const std::size_t held =
        size < trevok::kSettingHeaderSize ? 0 : (size - trevok::kSettingHeaderSize) / 4;
    Check(values.size() == std::min<std::size_t>(held, trevok::kFieldCount));

    trevok::TAlignSetting setting;
    trevok::ApplySettingValues(values, setting);
    for (std::size_t i = 0; i < trevok::kFieldCount; ++i) {
        const trevok::Field f = trevok::FieldAt(static_cast<int>(i));
        const std::int32_t v = setting.GetValue(f);
        Check(v >= setting.Minimum(f) && v <= setting.Maximum(f));
    }
    const trevok::SettingImage image = trevok::BuildSettingImage(setting);
    const std::vector<std::int32_t> back = trevok::ParseSettingImage(image.data(), image.size());
    for (std::size_t i = 0; i < trevok::kFieldCount; ++i)
        Check(back[i] == setting.GetValue(trevok::FieldAt(static_cast<int>(i))));
    return 0;
}
