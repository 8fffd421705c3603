#pragma once
#include <cstddef>
#include <filesystem>
#include <string>

#include "device/Result.h"

namespace trevok {

// At most maxBytes from the start of a regular file. Anything else is refused before a byte
// is read and without waiting (a FIFO would wait for a writer, a device may never end). A
// failure says "Cannot open file PATH: " and why ("it is no regular file" for a device or a
// FIFO); its kind is Missing when there is no such file, Open otherwise.
[[nodiscard]] TResult<std::string> ReadRegularFile(const std::filesystem::path& path,
                                                   std::size_t maxBytes);

}  // namespace trevok
