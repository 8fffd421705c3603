#pragma once
#include <functional>

#include "align/CameraAlignment.h"
#include "operations/BoxOperation.h"

namespace trevok::align {

// The camera loop as a box operation, so the runner keeps every other operation and the
// classic read, write and reset out while the corners move, and refuses it without a port.
// It starts no transfer of its own: each move is the setting's SetValue, which the caller's
// real-time path sends as a bar move would. The run's index is selected on the link for the
// whole run, so every move addresses it whatever the front end had selected.
class TAlignOperation final : public TBoxOperation {
public:
    using Loop = std::function<TAlignResult(ICornerMover& mover)>;

    // index: the memory index (1 to 10) the moves address. result: where the loop's own
    // result is left; it outlives the operation.
    TAlignOperation(int index, Loop loop, TAlignResult& result)
        : index_(index), loop_(std::move(loop)), result_(result) {}

    void Begin(IOperationDriver& driver) override;
    void OnOutcome(IOperationDriver&, const TOperationOutcome&) override {}

private:
    int index_;
    Loop loop_;
    TAlignResult& result_;
};

}  // namespace trevok::align
