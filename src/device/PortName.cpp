#include "device/PortName.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace trevok {

std::string PortNameFault(std::string_view name) {
    for (const char ch : name) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F) {
            char code[8];
            std::snprintf(code, sizeof code, "0x%02X", c);
            return std::string("the port name holds a control character (") + code + ")";
        }
    }
    return {};
}

std::string SerialDevicePath(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.substr(0, 2) == "./" ||
        name.substr(0, 3) == "../")
        return std::string(name);
    return "/dev/" + std::string(name);
}

std::string DeviceKey(std::string_view name) {
    const std::string path = SerialDevicePath(name);
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode))
        return "char " + std::to_string(major(st.st_rdev)) + ":" +
               std::to_string(minor(st.st_rdev));
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved)) return std::string("path ") + resolved;
    return "name " + path;
}

bool ParsePortList(std::string_view text, const std::string& source,
                   std::vector<std::string>& ports, std::string& error) {
    constexpr std::size_t kMaxLine = 4096;
    int number = 0;
    while (!text.empty()) {
        ++number;
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        const auto where = [&] { return source + ":" + std::to_string(number) + ": "; };
        if (line.size() > kMaxLine) {
            error = where() + "a line longer than " + std::to_string(kMaxLine) + " bytes";
            return false;
        }
        const auto b = line.find_first_not_of(" \t\r");
        if (b == std::string_view::npos) continue;
        const std::string_view name = line.substr(b, line.find_last_not_of(" \t\r") - b + 1);
        if (const std::string fault = PortNameFault(name); !fault.empty()) {
            error = where() + fault;
            return false;
        }
        ports.emplace_back(name);
    }
    return true;
}

}  // namespace trevok
