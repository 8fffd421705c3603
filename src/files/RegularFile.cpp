#include "files/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace trevok {

namespace {

std::error_code Errno(int e) { return {e, std::generic_category()}; }

std::error_code CheckRegular(const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return Errno(EISDIR);
    if (!S_ISREG(st.st_mode)) return Errno(EINVAL);
    return {};
}

std::error_code Read(int fd, std::size_t maxBytes, std::string& out) {
    // Checked on what was opened: the name may have changed hands since the stat.
    struct stat st {};
    if (fstat(fd, &st) != 0) return Errno(errno);
    if (const auto ec = CheckRegular(st)) return ec;
    constexpr std::size_t kChunk = 64 * 1024;
    while (out.size() < maxBytes) {
        const std::size_t old = out.size();
        out.resize(old + std::min(kChunk, maxBytes - old));
        const ssize_t n = read(fd, out.data() + old, out.size() - old);
        out.resize(old + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Errno(errno);
        if (n == 0) break;
    }
    return {};
}

std::error_code ReadFile(const std::filesystem::path& path, std::size_t maxBytes,
                         std::string& out) {
    // Looked at before opening as well, since opening a device can act on it.
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return Errno(errno);
    if (const auto ec = CheckRegular(st)) return ec;
    // O_NONBLOCK: a FIFO put in its place meanwhile opens without waiting for a writer.
    // A regular file ignores the flag.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return Errno(errno);
    const std::error_code ec = Read(fd, maxBytes, out);
    close(fd);
    return ec;
}

}  // namespace

TResult<std::string> ReadRegularFile(const std::filesystem::path& path, std::size_t maxBytes) {
    std::string out;
    const std::error_code ec = ReadFile(path, maxBytes, out);
    if (!ec) return out;
    const bool missing =
        ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory;
    // A device or a FIFO: "Invalid argument" would tell people nothing.
    const std::string why =
        ec == std::errc::invalid_argument ? "it is no regular file" : ec.message();
    return TError{missing ? TErrorKind::Missing : TErrorKind::Open,
                  "Cannot open file " + path.string() + ": " + why};
}

}  // namespace trevok
