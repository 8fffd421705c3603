// Arbitrary bytes as a --ports-from list: every name taken is one the serial layer may be
// handed (no control byte, no blank around it), and a refusal names its line on one line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "device/PortName.h"

using trevok::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const trevok::TResult<std::vector<std::string>> parsed = trevok::ParsePortList(text, "ports");
    if (!parsed) {
        trevok::fuzz::CheckOneLine(parsed.Error().text);
        Check(parsed.Error().kind == trevok::TErrorKind::Refused);
        Check(parsed.Error().text.rfind("ports:", 0) == 0);
    }
    const std::vector<std::string> ports = parsed ? *parsed : std::vector<std::string>{};
    std::size_t lines = 1;
    for (const char c : text) lines += c == '\n';
    Check(ports.size() <= lines);
    for (const std::string& p : ports) {
        Check(!p.empty() && p.size() <= 4096);
        Check(trevok::PortNameFault(p).empty());
        Check(p.front() != ' ' && p.back() != ' ' && p.front() != '\t' && p.back() != '\t');
        Check(trevok::SerialDevicePath(p).size() >= p.size());
    }
    return 0;
}
