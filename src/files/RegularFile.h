#pragma once
#include <cstddef>
#include <filesystem>
#include <string>
#include <system_error>

namespace trevok {

// Reads at most maxBytes from the start of a regular file into `out`. Anything else is
// refused before a byte is read and without waiting (a FIFO would wait for a writer, a
// device may never end): EISDIR for a folder, EINVAL for the rest. On failure `out` is
// empty and the error says why (ENOENT: no such file).
[[nodiscard]] std::error_code ReadRegularFile(const std::filesystem::path& path,
                                              std::size_t maxBytes, std::string& out);

// What a refusal of ReadRegularFile says to people: "it is no regular file" for a device
// or a FIFO (where the error's own text would be "Invalid argument").
[[nodiscard]] std::string ReadErrorText(std::error_code ec);

}  // namespace trevok
