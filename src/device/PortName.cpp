/*
 * Checks and interprets port names, which are either device paths or network names told apart by
 * their scheme. IsNetworkPortName looks at the scheme alone, and ParseNetworkPortName does the
 * full check. PortNameFault builds on both and is in turn what ParsePortList applies to each name.
 * SerialDevicePath and DeviceKey accept malformed names too and hand back text for them instead of
 * an error. Nothing is opened or connected here; only DeviceKey asks the file system.
 */
#include "device/PortName.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace trevok {

namespace {

constexpr std::string_view kTcpScheme = "tcp://";
constexpr std::string_view kRfc2217Scheme = "rfc2217://";

// Only text is lowered, so prefix must already be in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
}

// Tests characters only; whether they form an address is not checked here.
bool IsIpv6Char(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
}

TError BadNetworkName(std::string_view name, const std::string& why) {
    return {TErrorKind::Invalid, std::string(name) + " is no network port: " + why +
                                     " (write tcp://HOST:PORT or rfc2217://HOST:PORT)"};
}

}  // namespace

// Only an IPv6 host holds a colon, and without brackets its end could not be told from the port:
// "::1" and 4001 give "[::1]:4001".
std::string TNetAddress::HostPort() const {
    const bool v6 = host.find(':') != std::string::npos;
    return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

bool IsNetworkPortName(std::string_view name) {
    return StartsWithNoCase(name, kTcpScheme) || StartsWithNoCase(name, kRfc2217Scheme);
}

TResult<TNetAddress> ParseNetworkPortName(std::string_view name) {
    TNetAddress a;
    std::string_view rest;
    if (StartsWithNoCase(name, kTcpScheme)) {
        rest = name.substr(kTcpScheme.size());
    } else if (StartsWithNoCase(name, kRfc2217Scheme)) {
        a.scheme = TNetScheme::Rfc2217;
        rest = name.substr(kRfc2217Scheme.size());
    } else {
        return BadNetworkName(name, "it has no network scheme");
    }
    std::string_view digits;
    if (!rest.empty() && rest.front() == '[') {
        const std::size_t close = rest.find(']');
        if (close == std::string_view::npos) return BadNetworkName(name, "the ']' is missing");
        const std::string_view host = rest.substr(1, close - 1);
        if (host.empty() || !std::all_of(host.begin(), host.end(), IsIpv6Char))
            return BadNetworkName(name, "the address in brackets is no IPv6 address");
        a.host = std::string(host);
        rest.remove_prefix(close + 1);
        if (rest.empty() || rest.front() != ':')
            return BadNetworkName(name, "the port number is missing");
        digits = rest.substr(1);
    } else {
        // Splitting at the last colon leaves any others in the host, so "::1:4001" yields the host
        // "::1" and is refused for its missing brackets.
        const std::size_t colon = rest.rfind(':');
        if (colon == std::string_view::npos)
            return BadNetworkName(name, "the port number is missing");
        const std::string_view host = rest.substr(0, colon);
        if (host.empty()) return BadNetworkName(name, "the host is missing");
        if (host.find(':') != std::string_view::npos)
            return BadNetworkName(name, "an IPv6 address stands in brackets");
        if (!std::all_of(host.begin(), host.end(), IsNameChar))
            return BadNetworkName(name, "the host holds a character no host name has");
        a.host = std::string(host);
        digits = rest.substr(colon + 1);
    }
    // At most five digits keeps std::stoi within int, so it cannot throw; 99999 passes here and is
    // refused by the range check below.
    if (digits.empty() || digits.size() > 5 ||
        !std::all_of(digits.begin(), digits.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        return BadNetworkName(name, "the port number is not 1 to 65535");
    const int port = std::stoi(std::string(digits));
    if (port < 1 || port > 65535) return BadNetworkName(name, "the port number is not 1 to 65535");
    a.port = static_cast<std::uint16_t>(port);
    return a;
}

// Control bytes are looked for first, because the network refusals quote the name and would carry
// such a byte into the message.
std::string PortNameFault(std::string_view name) {
    for (const char ch : name) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F) {
            char code[8];
            std::snprintf(code, sizeof code, "0x%02X", c);
            return std::string("the port name holds a control character (") + code + ")";
        }
    }
    if (IsNetworkPortName(name)) {
        if (const auto address = ParseNetworkPortName(name); !address) return address.Error().text;
    }
    return {};
}

std::string SerialDevicePath(std::string_view name) {
    // An empty name stays empty; with the prefix it would become "/dev/", a directory.
    if (name.empty() || name.front() == '/' || name.substr(0, 2) == "./" ||
        name.substr(0, 3) == "../" || IsNetworkPortName(name))
        return std::string(name);
    return "/dev/" + std::string(name);
}

std::string DeviceKey(std::string_view name) {
    if (IsNetworkPortName(name)) {
        const auto address = ParseNetworkPortName(name);
        if (!address) return "name " + std::string(name);
        std::string host = address->host;
        std::transform(host.begin(), host.end(), host.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return "net " + host + ":" + std::to_string(address->port);
    }
    const std::string path = SerialDevicePath(name);
    struct stat st {};
    // stat follows symbolic links, so a link to a serial device gets the same key as the device
    // node itself.
    if (stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode))
        return "char " + std::to_string(major(st.st_rdev)) + ":" +
               std::to_string(minor(st.st_rdev));
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved)) return std::string("path ") + resolved;
    return "name " + path;
}

// Stops at the first bad line and returns no partial list. Names keep their order, duplicates stay
// in, and empty text gives an empty list.
TResult<std::vector<std::string>> ParsePortList(std::string_view text, const std::string& source) {
    constexpr std::size_t kMaxLine = 4096;
    std::vector<std::string> ports;
    int number = 0;
    while (!text.empty()) {
        ++number;
        // Without a newline find gives npos, which min turns into the rest of the text, so a last
        // line needs no line end.
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        const auto refused = [&](const std::string& why) {
            return TError{TErrorKind::Refused, source + ":" + std::to_string(number) + ": " + why};
        };
        if (line.size() > kMaxLine)
            return refused("a line longer than " + std::to_string(kMaxLine) + " bytes");
        const auto b = line.find_first_not_of(" \t\r");
        if (b == std::string_view::npos) continue;
        // Trimming "\r" lets lists with CR LF line ends work: "  ttyUSB0\r" has its name from 2 to
        // 8, which makes 7 characters.
        const std::string_view name = line.substr(b, line.find_last_not_of(" \t\r") - b + 1);
        if (const std::string fault = PortNameFault(name); !fault.empty()) return refused(fault);
        ports.emplace_back(name);
    }
    return ports;
}

}  // namespace trevok
