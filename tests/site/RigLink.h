#pragma once
// A box's link whose box is an emulated one in memory, answered frame by frame: the real
// operations run, only the serial line and its waits are left out. For the site engine's tests
// and the wall benchmark.
#include <map>
#include <memory>
#include <string>

#include "operations/OperationRig.h"
#include "site/SiteBoxRun.h"

namespace trevok::site::testing {

using trevok::testing::OperationRig;

// The rig whose box this thread's link talks to: the engine's pump delivers its replies.
inline thread_local OperationRig* tCurrent = nullptr;

// A box's link over an emulated box in memory: the real operations, no serial line.
class RigLink final : public ISiteBoxLink {
public:
    explicit RigLink(std::map<std::string, std::unique_ptr<OperationRig>>& rigs) : rigs_(rigs) {}
    TSiteBoxResult<TBoxIdentity> Open(const std::string& port) override {
        rig_ = tCurrent = rigs_.at(port).get();
        if (rig_->port.silentAfter == 0)
            return TSiteBoxError{TSiteKind::NoAnswer, "no answer on " + port};
        TBoxIdentity id;
        id.Model = rig_->box.Model();
        id.OutputMode = rig_->box.OutputMode();
        return id;
    }
    TSiteBoxResult<TOperationResult> Run(std::unique_ptr<TBoxOperation> op) override {
        rig_->results.clear();
        if (rig_->Start(std::move(op)))
            return TSiteBoxError{TSiteKind::PortFailed, "the line is gone"};
        rig_->Pump();
        for (int i = 0; rig_->results.empty() && i < 100; ++i) rig_->PumpThenTimeOut();
        const TOperationResult r = rig_->results.at(0);
        if (!r.Succeeded())
            return TSiteBoxError{
                r.Kind == TResultKind::TimedOut ? TSiteKind::NoAnswer : TSiteKind::PortFailed,
                "the box stopped answering", r};
        return r;
    }
    void Close() override {}

private:
    std::map<std::string, std::unique_ptr<OperationRig>>& rigs_;
    OperationRig* rig_ = nullptr;
};

}  // namespace trevok::site::testing
