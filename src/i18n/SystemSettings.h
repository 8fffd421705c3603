#pragma once
// What SYSTEM.INI remembers beside the language: the last port that connected.
#include <string>

namespace trevok {

// [SYSTEM] Port of the file; "" when there is none.
[[nodiscard]] std::string ReadRememberedPort(const std::string& systemFilePath);
// Written only after a successful connect, so the first-start file stays as it is.
[[nodiscard]] bool WriteRememberedPort(const std::string& systemFilePath, const std::string& port);

// [SYSTEM] BackupFirst: a safety copy before Write and Reset overwrite an index. Off when
// missing; written only when the user changes it.
[[nodiscard]] bool ReadBackupFirst(const std::string& systemFilePath);
[[nodiscard]] bool WriteBackupFirst(const std::string& systemFilePath, bool on);

}  // namespace trevok
