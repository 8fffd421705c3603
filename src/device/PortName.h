#pragma once
// A port name is a path handed to the serial layer; these are its rules, kept in one place
// for every source of names (the window's list and prompt, SYSTEM.INI, the command line, a
// port list file, a site file).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "device/Result.h"

namespace trevok {

// A box behind a serial device server: "tcp://HOST:PORT" passes bytes both ways as they are,
// "rfc2217://HOST:PORT" speaks telnet with the COM port option. The scheme is told in any case;
// an IPv6 host stands in brackets ("tcp://[::1]:4001").
enum class TNetScheme { RawTcp, Rfc2217 };

struct TNetAddress {
    TNetScheme scheme = TNetScheme::RawTcp;
    std::string host;  // without brackets
    std::uint16_t port = 0;

    // "HOST:PORT" as people write it ("[::1]:4001" for IPv6).
    [[nodiscard]] std::string HostPort() const;
};

// True for a name with a network scheme, well formed or not; such a name is never a path.
[[nodiscard]] bool IsNetworkPortName(std::string_view name);
// The address a network port name gives; a refusal (Invalid) saying what is wrong with it.
[[nodiscard]] TResult<TNetAddress> ParseNetworkPortName(std::string_view name);

// Why the name can be no port ("" when it can): it holds a NUL or another control byte,
// which no device path holds and which would reach the serial layer's lock file cut or
// changed, or it has a network scheme but no host and port after it. An empty name is left to
// the caller (the window shows the platform's error).
[[nodiscard]] std::string PortNameFault(std::string_view name);

// The path the serial layer opens for a name: as given when it starts with "/", "./" or
// "../" or is a network name, otherwise a name under /dev/ ("ttyUSB0", "null").
[[nodiscard]] std::string SerialDevicePath(std::string_view name);

// The same text for two names that open one device: a character device by its device
// number, anything else by its resolved path, a path that does not resolve by itself, a
// network name by its host (in lower case) and port whatever its scheme: a device server's
// port serves one line.
[[nodiscard]] std::string DeviceKey(std::string_view name);

// The names of a port list (one a line; blank lines and the blanks around a name ignored).
// Refused with "SOURCE:LINE: reason" for a line longer than 4096 bytes or a name with a fault.
[[nodiscard]] TResult<std::vector<std::string>> ParsePortList(std::string_view text,
                                                              const std::string& source);

}  // namespace trevok
