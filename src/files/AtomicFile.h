#pragma once
#include <filesystem>
#include <string_view>
#include <system_error>

namespace trevok {

// Replaces the file at `path` with `bytes` in one piece: the bytes go to a new sibling
// file, which is synced and renamed over the old one, and the folder is synced after
// the rename. A symbolic link (also one to a folder on the way) is followed, so the file it
// points at is replaced, but only a link that belongs to the present user or to root: one
// planted by another user in a folder others may write is refused with ForeignLinkError().
//
// An existing file is replaced only when it is a regular file the present user may write:
// access(2) with the effective ids grants it, and at least one write bit is set. Root
// passes access(2) for every file, but a file that nobody may write was protected on
// purpose, so root leaves it too. The new file keeps the old one's mode and, as far as
// the user may set them, its owner and group (set-id bits only with both). A new file
// gets 0666 less the umask.
//
// Returns an empty error code on success. On failure the old file is as it was and no
// temporary file is left behind.
[[nodiscard]] std::error_code WriteFileAtomically(const std::filesystem::path& path,
                                                  std::string_view bytes);

// Whether WriteFileAtomically could replace (or create) the file at `path` now, without
// touching it: the same refusals, and the folder's write permission. Empty when it could.
[[nodiscard]] std::error_code CheckFileWritable(const std::filesystem::path& path);

// The refusal of a link that belongs to another user; its message says so.
std::error_code ForeignLinkError();

}  // namespace trevok
