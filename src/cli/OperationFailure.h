#pragma once
#include <optional>
#include <string>
#include <vector>

#include "files/JsonText.h"
#include "operations/BoxOperation.h"

namespace trevok::cli {

// What a run that meant to overwrite some indices had done to each when it stopped: the box
// may hold new values where nothing said so otherwise.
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
// Why an operation that did not succeed stopped, in one line, and the exit status it stands
// for. port names the line; lastSent is what went to the box last, as people read it. With
// account, the line ends in what was written where; otherwise in how far a write got.
struct TOperationFailure {
    int code = 0;
    std::string message;
};
[[nodiscard]] TOperationFailure DescribeFailure(const TOperationResult& r, const std::string& port,
                                                const std::string& lastSent,
                                                const TWriteAccount* account = nullptr);

// "written and read back: index 1; index 3: 5 of 22 values written, hold off not sent; not
// touched: indices 4, 5".
[[nodiscard]] std::string AccountText(const TWriteAccount& account);
// The "done" object: "indicesWritten", "filesKept", and where there is something to say
// "partlyWritten", "notReadBack" (written in full, not read back) and "notTouched".
[[nodiscard]] TJsonValue AccountObject(const TWriteAccount& account,
                                       const std::vector<std::string>& filesKept);

}  // namespace trevok::cli
