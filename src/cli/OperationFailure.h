#pragma once
#include <optional>
#include <string>
#include <vector>

#include "files/JsonText.h"
#include "operations/BoxOperation.h"
#include "operations/WriteAccount.h"
#include "session/BoxSession.h"

namespace trevok::cli {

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

// The exit status a session's failure stands for: 3 when the box did not answer, else 2.
[[nodiscard]] int SessionExitCode(const TSessionError& e);
// The "done" object: "indicesWritten", "filesKept", and where there is something to say
// "partlyWritten", "notReadBack" (written in full, not read back) and "notTouched".
[[nodiscard]] TJsonValue AccountObject(const TWriteAccount& account,
                                       const std::vector<std::string>& filesKept);

}  // namespace trevok::cli
