#pragma once
// What a run that meant to overwrite some indices had done to each when it stopped: the box
// may hold new values where nothing said so otherwise. Said the same way by the command line
// and the site engine.
#include <optional>
#include <string>
#include <vector>

#include "operations/BoxOperation.h"

namespace trevok {

struct TWriteAccount {
    std::vector<int> written;   // in full
    std::vector<int> readBack;  // of those, read back afterwards
    std::optional<TWriteReached> partly;
    std::vector<int> untouched;
};
// planned: the indices the run meant to overwrite. records: what it did, in order.
[[nodiscard]] TWriteAccount AccountWrites(const std::vector<int>& planned,
                                          const std::vector<TIndexRecord>& records,
                                          const std::optional<TWriteReached>& partly);

// "written and read back: index 1; index 3: 5 of 22 values written, hold off not sent; not
// touched: indices 4, 5".
[[nodiscard]] std::string AccountText(const TWriteAccount& account);

// The indices written in full but not read back afterwards.
[[nodiscard]] std::vector<int> NotReadBack(const TWriteAccount& account);

}  // namespace trevok
