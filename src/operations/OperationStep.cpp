#include "operations/OperationStep.h"

#include <utility>

namespace trevok {

void TOperationStep::Begin(IOperationDriver& outer, std::unique_ptr<TBoxOperation> op) {
    outer_ = &outer;
    op_ = std::move(op);
    result_.reset();
    op_->Begin(*this);
}

void TOperationStep::OnOutcome(IOperationDriver& outer, const TOperationOutcome& outcome) {
    outer_ = &outer;
    if (op_ && !result_) op_->OnOutcome(*this, outcome);
}

std::optional<TOperationResult> TOperationStep::TakeResult() {
    if (!result_) return std::nullopt;
    // The step's operation has returned by now: the caller asks between calls into it.
    op_.reset();
    return std::exchange(result_, std::nullopt);
}

}  // namespace trevok
