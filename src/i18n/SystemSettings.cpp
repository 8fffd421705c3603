/*
 * Keeps two settings in the SYSTEM section of an INI file: the port name and the backup-first
 * flag. Each call works on the file directly and nothing is cached, so a change made elsewhere is
 * seen at the next read.
 */
#include "i18n/SystemSettings.h"

#include "device/PortName.h"

#include "i18n/ProfileFile.h"
#include "i18n/ProfileIo.h"
#include "i18n/Utf.h"

namespace trevok {

namespace {
constexpr std::u16string_view kSection = u"SYSTEM";
constexpr std::u16string_view kPortKey = u"Port";
constexpr std::size_t kPathUnits = 4096;
}  // namespace

std::string ReadRememberedPort(const std::string& systemFilePath) {
    std::string port =
        Utf16ToUtf8(GetProfileString(kSection, kPortKey, u"", kPathUnits, systemFilePath));
    // A name no port can have (a hand edit, a damaged file) is no reason to stop at start-up.
    return PortNameFault(port).empty() ? port : std::string();
}

bool WriteRememberedPort(const std::string& systemFilePath, const std::string& port) {
    // An empty name or one already stored counts as success and leaves the file untouched. A
    // stored name that is faulty reads as "", so a good one replaces it.
    if (port.empty() || ReadRememberedPort(systemFilePath) == port) return true;
    return WriteProfileString(kSection, kPortKey, Utf8ToUtf16(port), systemFilePath);
}

bool ReadBackupFirst(const std::string& systemFilePath) {
    return GetProfileInt(kSection, u"BackupFirst", 0, systemFilePath) != 0;
}

bool WriteBackupFirst(const std::string& systemFilePath, bool on) {
    return WriteProfileString(kSection, u"BackupFirst", on ? u"1" : u"0", systemFilePath);
}

}  // namespace trevok
