#include "files/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>

namespace trevok {
namespace fs = std::filesystem;

namespace {

std::error_code Errno(int e) { return {e, std::generic_category()}; }

// Replace what a link points at, not the link itself.
fs::path FollowLink(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_symlink(path, ec)) return path;
    fs::path resolved = fs::weakly_canonical(path, ec);
    return ec ? path : resolved;
}

std::error_code CheckReplaceable(const fs::path& target, const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return Errno(EISDIR);
    if (!S_ISREG(st.st_mode)) return Errno(EINVAL);  // a FIFO or a device is no file to swap
    if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return Errno(errno);
    if ((st.st_mode & 0222) == 0) return Errno(EACCES);
    return {};
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Gives the new file the old one's owner, group and mode, as far as we may.
std::error_code TakeOver(int fd, const struct stat& old) {
    struct stat now {};
    if (fstat(fd, &now) != 0) return Errno(errno);
    if (now.st_uid != old.st_uid || now.st_gid != old.st_gid) {
        if (fchown(fd, old.st_uid, old.st_gid) != 0) {
            // Not ours to give away; the group alone may still be.
            const int groupOnly = fchown(fd, static_cast<uid_t>(-1), old.st_gid);
            (void)groupOnly;
        }
        if (fstat(fd, &now) != 0) return Errno(errno);
    }
    // Set-id bits stay only with their owner, as the kernel clears them when another
    // user writes a file. chown clears them too, so the mode comes last.
    const bool sameOwner = now.st_uid == old.st_uid && now.st_gid == old.st_gid;
    if (fchmod(fd, old.st_mode & (sameOwner ? 07777 : 0777)) != 0) return Errno(errno);
    return {};
}

// Makes the rename itself durable. Failures are ignored: the new file is in place
// already, and some file systems cannot sync a folder.
void SyncFolder(const fs::path& dir) {
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

}  // namespace

std::error_code WriteFileAtomically(const fs::path& path, std::string_view bytes) {
    const fs::path target = FollowLink(path);
    if (target.empty()) return Errno(ENOENT);
    if (target.filename().empty()) return Errno(EISDIR);

    struct stat old {};
    const bool exists = stat(target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) return Errno(errno);
    // Temp-and-rename needs write access to the folder only; the file's own protection
    // has to be checked here.
    if (exists) {
        if (const auto ec = CheckReplaceable(target, old)) return ec;
    }

    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::random_device random;
    fs::path temp;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temp = dir / ("." + target.filename().string() + "." + std::to_string(random()) + ".tmp");
        // Readable by us alone until it has the old file's mode.
        fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST) return Errno(errno);
    }
    if (fd < 0) return Errno(EEXIST);

    std::error_code result;
    if (exists) result = TakeOver(fd, old);
    if (!result && !WriteAll(fd, bytes)) result = Errno(errno);
    if (!result && fsync(fd) != 0) result = Errno(errno);
    if (close(fd) != 0 && !result) result = Errno(errno);
    if (!result && rename(temp.c_str(), target.c_str()) != 0) result = Errno(errno);
    if (result) {
        unlink(temp.c_str());
        return result;
    }
    SyncFolder(dir);
    return {};
}

}  // namespace trevok
