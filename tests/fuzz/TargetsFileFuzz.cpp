// Arbitrary bytes as a targets file: a refusal is one line naming line and column; what is
// accepted keeps every target inside the camera's picture and reads back from its own text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "align/TargetsFile.h"

using trevok::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto parsed = trevok::align::ParseTargets(text, "targets.json");
    if (!parsed) {
        const std::string& what = parsed.Error().text;
        Check(parsed.Error().kind == trevok::TErrorKind::Refused);
        trevok::fuzz::CheckOneLine(what);
        Check(what.rfind("targets.json:", 0) == 0);
        return 0;
    }
    const trevok::align::TAlignTargets& targets = *parsed;
    for (const auto& c : targets.Corners()) {
        Check(c.output >= 1 && c.output <= 4);
        Check(c.target.x >= 0 && c.target.x <= targets.width);
        Check(c.target.y >= 0 && c.target.y <= targets.height);
    }
    const std::string written = trevok::align::TargetsJson(targets);
    const auto again = trevok::align::ParseTargets(written);
    Check(again && trevok::align::TargetsJson(*again) == written);
    return 0;
}
