#pragma once
// A port name is a path handed to the serial layer; these are its rules, kept in one place
// for every source of names (the window's list and prompt, SYSTEM.INI, the command line, a
// port list file, a site file).
#include <string>
#include <string_view>
#include <vector>

namespace trevok {

// Why the name can be no port ("" when it can): it holds a NUL or another control byte,
// which no device path holds and which would reach the serial layer's lock file cut or
// changed. An empty name is left to the caller (the window shows the platform's error).
[[nodiscard]] std::string PortNameFault(std::string_view name);

// The path the serial layer opens for a name: as given when it starts with "/", "./" or
// "../", otherwise a name under /dev/ ("ttyUSB0", "null").
[[nodiscard]] std::string SerialDevicePath(std::string_view name);

// The same text for two names that open one device: a character device by its device
// number, anything else by its resolved path, a path that does not resolve by itself.
[[nodiscard]] std::string DeviceKey(std::string_view name);

// The names of a port list (one a line; blank lines and the blanks around a name ignored),
// appended to ports. False with "SOURCE:LINE: reason" in error for a line longer than 4096
// bytes or a name with a fault.
[[nodiscard]] bool ParsePortList(std::string_view text, const std::string& source,
                                 std::vector<std::string>& ports, std::string& error);

}  // namespace trevok
