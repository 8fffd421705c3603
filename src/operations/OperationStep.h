#pragma once
#include <memory>
#include <optional>

#include "operations/BoxOperation.h"

namespace trevok {

// Runs another operation as one step of an operation: its transfers go through the same
// driver, but its result comes back to the operation instead of ending the run.
class TOperationStep final : private IOperationDriver {
public:
    void Begin(IOperationDriver& outer, std::unique_ptr<TBoxOperation> op);
    void OnOutcome(IOperationDriver& outer, const TOperationOutcome& outcome);
    // The step's result once it has ended; taking it makes the step idle again.
    [[nodiscard]] std::optional<TOperationResult> TakeResult();
    [[nodiscard]] bool Active() const { return op_ != nullptr; }

private:
    TAlignSetting& Setting() override { return outer_->Setting(); }
    bool SingleOutput() const override { return outer_->SingleOutput(); }
    void StartRead(int index) override { outer_->StartRead(index); }
    void StartCheckedRead(int index) override { outer_->StartCheckedRead(index); }
    void StartWrite(int index) override { outer_->StartWrite(index); }
    void StartReset(int index) override { outer_->StartReset(index); }
    void SelectIndex(int index) override { outer_->SelectIndex(index); }
    void SendLive(Field f) override { outer_->SendLive(f); }
    // The operation reports its own progress.
    void Progress(const TOperationProgress&) override {}
    void Finish(TOperationResult result) override {
        if (!result_) result_ = std::move(result);
    }

    IOperationDriver* outer_ = nullptr;
    std::unique_ptr<TBoxOperation> op_;
    std::optional<TOperationResult> result_;
};

}  // namespace trevok
