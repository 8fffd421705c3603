/*
 * Writes and reads the setting files of a whole-box backup, and keeps a limited store of dated
 * safety copies. SaveSafetyCopy prepares and checks the folder, picks a free name, writes the
 * values through WriteValuesFile and then prunes. The store has no index file: the file name alone
 * carries time, memory index and port, so SafetyCopyName, IsSafetyCopyName and SafetyCopyIndex
 * must agree on its layout to the character. Listing, and with it pruning, relies on names sorting
 * by their leading UTC time.
 */
#include "files/BoxBackup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "files/AppPaths.h"
#include "files/AtomicFile.h"
#include "files/SettingFile.h"

namespace trevok {

namespace fs = std::filesystem;

namespace {

// An empty dir stays empty, so that a name joined to it remains relative instead of landing in the
// root.
std::string WithSlash(const std::string& dir) {
    return dir.empty() || dir.back() == '/' ? dir : dir + "/";
}

// The compact form leaves out dashes and colons and goes into file names; the other goes into
// BOX.TXT. Fixed widths, down to the three digits of milliseconds, keep text order equal to time
// order. For 1500 ms after the epoch, secs is 1 and the remainder is printed as ".500Z".
std::string UtcStamp(std::chrono::system_clock::time_point when, bool compact) {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
    const std::time_t secs = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    gmtime_r(&secs, &tm);
    char buf[40];
    std::strftime(buf, sizeof buf, compact ? "%Y%m%dT%H%M%S" : "%Y-%m-%dT%H:%M:%S", &tm);
    char out[48];
    std::snprintf(out, sizeof out, "%s.%03dZ", buf, static_cast<int>(ms % 1000));
    return out;
}

// A safety copy's name: 8 digits, 'T', 6 digits, '.', 3 digits, "Z-index", 2 digits, '-',
// letters, digits or "._-", then ".QLX". Only such files are ever pruned.
bool IsSafetyCopyName(const std::string& name) {
    const std::string_view n(name);
    auto digits = [&](std::size_t from, std::size_t count) {
        for (std::size_t i = from; i < from + count; ++i)
            if (i >= n.size() || n[i] < '0' || n[i] > '9') return false;
        return true;
    };
    constexpr std::string_view kSuffix = ".QLX";
    // 29 characters come before the port part and 4 after it, so 33 is the least, with an empty
    // port part. This test must stay first: the fixed positions read below rely on the length.
    if (n.size() < 29 + kSuffix.size() || n.substr(n.size() - kSuffix.size()) != kSuffix)
        return false;
    // In "20261215T093100.123Z-index03-ttyUSB0.QLX" the 'T' is at 8, the '.' at 15, "Z-index" at
    // 19 to 25, the index digits at 26 and 27, and the port part starts at 29.
    if (!digits(0, 8) || n[8] != 'T' || !digits(9, 6) || n[15] != '.' || !digits(16, 3) ||
        n.substr(19, 7) != "Z-index" || !digits(26, 2) || n[28] != '-')
        return false;
    for (char c : n.substr(29, n.size() - 29 - kSuffix.size())) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

// Copies kept where another user may write could be swapped or removed behind the user's back.
TStatus CheckPrivateFolder(const std::string& dir) {
    struct stat st {};
    if (stat(dir.c_str(), &st) != 0)
        return TError{TErrorKind::Create,
                      "Cannot use folder " + dir + ": " + std::generic_category().message(errno)};
    // The effective user is compared, as that is who creates the files. stat follows links, so the
    // folder a link leads to is the one judged.
    if (st.st_uid != geteuid())
        return TError{TErrorKind::Create,
                      "The safety-copy folder " + dir +
                          " belongs to another user, who may change what it keeps; it is not used"};
    // 022 are the write bits of group and others: 0755 passes, 0775 is refused. A folder that
    // EnsureDirectory has just made with 0700 passes.
    if ((st.st_mode & 022) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        return TError{TErrorKind::Create,
                      "The safety-copy folder " + dir + " may be written by others (mode " + mode +
                          "); it is not used. Make it yours alone: chmod go-w " + dir};
    }
    return {};
}

}  // namespace

std::string BackupIndexFileName(int index) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "INDEX%02d.QLX", index);
    return buf;
}

std::string PathInFolder(const std::string& dir, const std::string& name) {
    return WithSlash(dir) + name;
}

TStatus WriteValuesFile(const std::string& path, const TFieldValues& values) {
    const SettingImage image = BuildSettingImage(values);
    // Only a view of image, which therefore has to live until the write returns.
    const std::string_view bytes(reinterpret_cast<const char*>(image.data()), image.size());
    return WriteFileAtomically(path, bytes);
}

TBackupContents ReadBackupFolder(const std::string& dir) {
    TBackupContents c;
    struct stat st {};
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        c.problems.push_back(dir + " is no folder that can be read");
        return c;
    }
    for (int i = 1; i <= kMemoryIndexCount; ++i) {
        const std::string path = WithSlash(dir) + BackupIndexFileName(i);
        std::error_code ec;
        // symlink_status does not follow a link, so a dangling link counts as present and goes on
        // to the read instead of being skipped as a missing index.
        if (!fs::exists(fs::symlink_status(path, ec)) && !fs::exists(path, ec)) continue;
        if (const TResult<TFieldValues> values = ReadCompleteSettingFile(path))
            c.indices[i] = *values;
        else
            c.problems.push_back(values.Error().text);
    }
    // A file that is there but unreadable has already left its own line, so this one is added only
    // when no index file was found.
    if (c.indices.empty() && c.problems.empty())
        c.problems.push_back(dir + " holds none of " + BackupIndexFileName(1) + " to " +
                             BackupIndexFileName(kMemoryIndexCount));
    return c;
}

std::string BoxInfoText(const TBoxIdentity& identity, const std::string& port,
                        std::chrono::system_clock::time_point when) {
    // A mode or model the box did not give is written as 0, so in the text it looks the same as a
    // reported 0.
    return "OutputMode=" + std::to_string(identity.OutputMode.value_or(0)) +
           "\nResolution=" + std::to_string(identity.Resolution.width) + "x" +
           std::to_string(identity.Resolution.height) +
           "\nModel=" + std::to_string(identity.Model.value_or(0)) + "\nPort=" + port +
           "\nTime=" + UtcStamp(when, false) + "\n";
}

std::string SafetyCopyDirectory() { return DataDirectory() + "backups/"; }

std::string SafetyCopyName(int index, const std::string& port,
                           std::chrono::system_clock::time_point when) {
    std::string base = fs::path(port).filename().string();
    for (char& ch : base)
        if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '.' && ch != '_' && ch != '-')
            ch = '_';
    char idx[16];
    std::snprintf(idx, sizeof idx, "-index%02d-", index);
    return UtcStamp(when, true) + idx + base + ".QLX";
}

std::optional<int> SafetyCopyIndex(const std::string& fileName) {
    if (!IsSafetyCopyName(fileName)) return std::nullopt;
    // The name check has already proved both characters to be digits: "03" gives 0 * 10 + 3 = 3.
    // It lets "00" and "99" through, hence the range test.
    const int index = (fileName[26] - '0') * 10 + (fileName[27] - '0');
    if (index < 1 || index > kMemoryIndexCount) return std::nullopt;
    return index;
}

TResult<std::string> SaveSafetyCopy(const std::string& dir, const TFieldValues& values, int index,
                                    const std::string& port) {
    if (const TStatus made = EnsureDirectory(dir); !made) return made.Error();
    if (const TStatus usable = CheckPrivateFolder(dir); !usable) return usable.Error();
    // The boxes of one run keep their copies side by side, at the same moment: picking a free
    // name and taking it must not interleave, or one box's copy replaces another's.
    static std::mutex copying;
    const std::lock_guard lock(copying);
    const std::string name = SafetyCopyName(index, port, std::chrono::system_clock::now());
    // Cuts off the 4 characters of ".QLX" so that a counter can go before the suffix.
    const std::string stem = WithSlash(dir) + name.substr(0, name.size() - 4);
    std::string path = stem + ".QLX";
    // Two overwrites within a millisecond: never replace an older copy.
    std::error_code ec;
    // The second copy of the same name ends in "-2.QLX". Dash and digits are allowed in the port
    // part, so the numbered names are still recognised.
    for (int n = 2; fs::exists(path, ec); ++n) path = stem + "-" + std::to_string(n) + ".QLX";
    if (const TStatus written = WriteValuesFile(path, values); !written) return written.Error();
    // Comes after the write, so a failed save removes no older copy, and still under the lock.
    PruneSafetyCopies(dir, kSafetyCopiesKept);
    return path;
}

std::vector<std::string> ListSafetyCopies(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    // A folder that cannot be opened sets ec and gives an empty range, so the result is an empty
    // list and not an exception.
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        const std::string name = e.path().filename().string();
        if (e.is_regular_file(ec) && IsSafetyCopyName(name)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    for (auto& n : names) n = WithSlash(dir) + n;
    return names;
}

void PruneSafetyCopies(const std::string& dir, std::size_t keep) {
    const auto copies = ListSafetyCopies(dir);
    // With 203 copies and keep 200, entries 0 to 2 go, the first in name order. The sum is used
    // because copies.size() - keep would wrap around when there are fewer copies than keep.
    for (std::size_t i = 0; i + keep < copies.size(); ++i) {
        std::error_code ec;
        // A failed removal is passed over; the file is listed again at the next pruning.
        fs::remove(copies[i], ec);
    }
}

}  // namespace trevok
