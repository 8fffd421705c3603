#pragma once
#include <functional>

#include "align/CameraAlignment.h"
#include "operations/BoxOperation.h"

namespace trevok::align {

// The camera loop as a box operation, so the runner keeps every other operation and the
// classic read, write and reset out while the corners move, and refuses it without a port.
// It starts no transfer of its own: each move is the setting's SetValue, which the caller's
// real-time path sends as a bar move would.
class TAlignOperation final : public TBoxOperation {
public:
    using Loop = std::function<TAlignResult(ICornerMover& mover)>;

    // result: where the loop's own result is left; it outlives the operation.
    TAlignOperation(Loop loop, TAlignResult& result) : loop_(std::move(loop)), result_(result) {}

    void Begin(IOperationDriver& driver) override;
    void OnOutcome(IOperationDriver&, const TOperationOutcome&) override {}

private:
    Loop loop_;
    TAlignResult& result_;
};

}  // namespace trevok::align
