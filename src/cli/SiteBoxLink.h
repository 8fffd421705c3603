#pragma once
// One box of a site, connected once for everything a site run does to it: identify, then any
// number of box operations (read, write behind a safety copy, verify), each through the
// operations runner and so through the device link's own Read and Write sequences. Runs a Qt
// event loop on the calling thread while it waits; a site run gives every box a thread.
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "device/Outcome.h"
#include "operations/BoxOperation.h"

namespace trevok::cli {

// Why a box could not go on; code is the exit status (2 port, 3 no answer, 4 file).
class SiteBoxError : public std::runtime_error {
public:
    SiteBoxError(int code, const std::string& what, std::optional<TOperationResult> result = {})
        : std::runtime_error(what), code_(code), result_(std::move(result)) {}
    [[nodiscard]] int Code() const { return code_; }
    // The operation's own result, when one had started and ended: what it did before it failed.
    [[nodiscard]] const std::optional<TOperationResult>& Result() const { return result_; }

private:
    int code_;
    std::optional<TOperationResult> result_;
};

class TSiteBoxLink {
public:
    // trace, when set, gets one line for each frame sent and each reply.
    explicit TSiteBoxLink(std::function<void(const std::string&)> trace = {});
    ~TSiteBoxLink();
    TSiteBoxLink(const TSiteBoxLink&) = delete;
    TSiteBoxLink& operator=(const TSiteBoxLink&) = delete;

    // Opens the port and waits for the box to say what it is. Throws SiteBoxError.
    TBoxIdentity Open(const std::string& port);
    // Runs the operation to its end; throws SiteBoxError unless it succeeded (Different counts
    // as success: its differences are in the result).
    TOperationResult Run(std::unique_ptr<TBoxOperation> op);
    void Close();

private:
    struct TImpl;
    std::unique_ptr<TImpl> impl_;
};

}  // namespace trevok::cli
