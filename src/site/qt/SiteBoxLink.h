#pragma once
// One box of a site, connected once for everything a site run does to it: identify, then any
// number of box operations (read, write behind a safety copy, verify), each through the
// operations runner and so through the device link's own Read and Write sequences. Runs a Qt
// event loop on the calling thread while it waits; a site run gives every box a thread.
#include <functional>
#include <memory>
#include <string>

#include "site/SiteBoxRun.h"

namespace trevok::site {

class TSiteBoxLink final : public ISiteBoxLink {
public:
    // trace, when set, gets one line for each frame sent and each reply.
    explicit TSiteBoxLink(std::function<void(const std::string&)> trace = {});
    ~TSiteBoxLink() override;
    TSiteBoxLink(const TSiteBoxLink&) = delete;
    TSiteBoxLink& operator=(const TSiteBoxLink&) = delete;

    TSiteBoxResult<TBoxIdentity> Open(const std::string& port) override;
    TSiteBoxResult<TOperationResult> Run(std::unique_ptr<TBoxOperation> op) override;
    void Close() override;

private:
    struct TImpl;
    std::unique_ptr<TImpl> impl_;
};

}  // namespace trevok::site
