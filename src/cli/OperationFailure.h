#pragma once
#include <string>

#include "operations/BoxOperation.h"

namespace trevok::cli {

// Why an operation that did not succeed stopped, in one line, and the exit status it stands
// for. port names the line; lastSent is what went to the box last, as people read it.
struct TOperationFailure {
    int code = 0;
    std::string message;
};
[[nodiscard]] TOperationFailure DescribeFailure(const TOperationResult& r, const std::string& port,
                                                const std::string& lastSent);

}  // namespace trevok::cli
