// Arbitrary bytes as a site file. A refusal is one line that names line and column; what is
// accepted writes back to a text that reads as the same site and writes the same again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "device/PortName.h"
#include "files/SiteFile.h"

using trevok::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    trevok::TResult<trevok::TSite> parsed = trevok::ParseSite(text, "site.json");
    if (!parsed) {
        const std::string& what = parsed.Error().text;
        trevok::fuzz::CheckOneLine(what);
        Check(what.rfind("site.json:", 0) == 0);
        return 0;
    }
    const trevok::TSite site = *std::move(parsed);
    for (const trevok::TSiteBox& box : site.boxes) {
        Check(!box.name.empty() && !box.port.empty());
        Check(trevok::PortNameFault(box.port).empty());
    }
    const std::string written = trevok::SiteText(site);
    const trevok::TResult<trevok::TSite> again = trevok::ParseSite(written);
    Check(again.Ok());
    Check(again->boxes.size() == site.boxes.size());
    Check(trevok::SiteText(*again) == written);
    return 0;
}
