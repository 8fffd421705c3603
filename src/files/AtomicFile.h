#pragma once
#include <filesystem>
#include <string_view>

#include "device/Result.h"

namespace trevok {

// Replaces the file at `path` with `bytes` in one piece: the bytes go to a new sibling
// file, which is synced and renamed over the old one, and the folder is synced after
// the rename. A symbolic link (also one to a folder on the way) is followed, so the file it
// points at is replaced, but only a link that belongs to the present user or to root: one
// planted by another user in a folder others may write is refused (ForeignLink).
//
// An existing file is replaced only when it is a regular file the present user may write:
// access(2) with the effective ids grants it, and at least one write bit is set. Root
// passes access(2) for every file, but a file that nobody may write was protected on
// purpose, so root leaves it too. The new file keeps the old one's mode and, as far as
// the user may set them, its owner and group (set-id bits only with both). A new file
// gets 0666 less the umask.
//
// A failure is Create (ForeignLink for that link), its text "Cannot create file PATH: " and
// the reason. The old file is then as it was and no temporary file is left behind.
[[nodiscard]] TStatus WriteFileAtomically(const std::filesystem::path& path,
                                          std::string_view bytes);

// Whether WriteFileAtomically could replace (or create) the file at `path` now, without
// touching it: the same refusals, said the same way, and the folder's write permission.
[[nodiscard]] TStatus CheckFileWritable(const std::filesystem::path& path);

}  // namespace trevok
