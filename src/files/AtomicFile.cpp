#include "files/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <random>
#include <string>
#include <system_error>
#include <vector>

namespace trevok {
namespace fs = std::filesystem;

namespace {

std::error_code Errno(int e) { return {e, std::generic_category()}; }

class TWriteRefusalCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "trevok-write"; }
    std::string message(int) const override {
        return "a symbolic link on its path belongs to another user, so it is not followed";
    }
};

// The refusal of a link that belongs to another user; its message says so.
std::error_code ForeignLinkError() {
    static const TWriteRefusalCategory category;
    return {1, category};
}

// Resolves path as the kernel would, link by link, but follows a link only when it belongs to
// this user or root. Someone who may write a shared folder could otherwise plant a link there
// and have the file it points at replaced by whoever writes next (root, say).
std::error_code ResolveTrusted(const fs::path& path, fs::path& out) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    if (ec) return ec;
    std::vector<std::string> todo;  // components still to walk, the next one last
    for (const auto& part : absolute.relative_path()) todo.insert(todo.begin(), part.string());
    const uid_t me = geteuid();
    fs::path at = "/";
    int links = 0;
    while (!todo.empty()) {
        const std::string part = std::move(todo.back());
        todo.pop_back();
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            at = at.parent_path();
            continue;
        }
        const fs::path next = at / part;
        struct stat st {};
        if (lstat(next.c_str(), &st) != 0) {
            // Missing: what is left is created or refused by whoever opens it.
            at = next;
            for (auto rest = todo.rbegin(); rest != todo.rend(); ++rest) at /= *rest;
            break;
        }
        if (!S_ISLNK(st.st_mode)) {
            at = next;
            continue;
        }
        if (st.st_uid != me && st.st_uid != 0) return ForeignLinkError();
        if (++links > 40) return Errno(ELOOP);
        std::string target(PATH_MAX, '\0');
        const ssize_t n = readlink(next.c_str(), target.data(), target.size());
        if (n < 0) return Errno(errno);
        target.resize(static_cast<std::size_t>(n));
        const fs::path link(target);
        if (link.is_absolute()) at = "/";
        std::vector<std::string> parts;
        for (const auto& p : link.relative_path()) parts.push_back(p.string());
        todo.insert(todo.end(), parts.rbegin(), parts.rend());
    }
    out = at;
    return {};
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

// The checks made before anything is written: where the file really is, and whether it may
// be replaced. exists and old describe what is there now.
std::error_code CheckTarget(const fs::path& path, fs::path& target, struct stat& old,
                            bool& exists) {
    if (path.empty()) return Errno(ENOENT);
    if (path.filename().empty()) return Errno(EISDIR);
    if (const auto ec = ResolveTrusted(path, target)) return ec;
    if (target.filename().empty() || target == "/") return Errno(EISDIR);

    // Not stat: a link put in place since the walk is not followed either.
    exists = lstat(target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) return Errno(errno);
    if (exists && S_ISLNK(old.st_mode)) return ForeignLinkError();
    // Temp-and-rename needs write access to the folder only; the file's own protection
    // has to be checked here.
    if (exists) return CheckReplaceable(target, old);
    return {};
}

fs::path FolderOf(const fs::path& target) {
    return target.has_parent_path() ? target.parent_path() : fs::path(".");
}

std::error_code CheckWritable(const fs::path& path) {
    fs::path target;
    struct stat old {};
    bool exists = false;
    if (const auto ec = CheckTarget(path, target, old, exists)) return ec;
    // The temporary sibling is made in the folder, which must let us in and create files.
    if (faccessat(AT_FDCWD, FolderOf(target).c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return Errno(errno);
    return {};
}

std::error_code Write(const fs::path& path, std::string_view bytes) {
    fs::path target;
    struct stat old {};
    bool exists = false;
    if (const auto ec = CheckTarget(path, target, old, exists)) return ec;

    const fs::path dir = FolderOf(target);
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

TStatus Said(const fs::path& path, const std::error_code& ec) {
    if (!ec) return {};
    return TError{ec == ForeignLinkError() ? TErrorKind::ForeignLink : TErrorKind::Create,
                  "Cannot create file " + path.string() + ": " + ec.message()};
}

}  // namespace

TStatus CheckFileWritable(const fs::path& path) { return Said(path, CheckWritable(path)); }

TStatus WriteFileAtomically(const fs::path& path, std::string_view bytes) {
    return Said(path, Write(path, bytes));
}

}  // namespace trevok
