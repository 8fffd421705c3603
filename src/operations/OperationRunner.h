#pragma once
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/DeviceLink.h"
#include "operations/BoxOperation.h"

namespace trevok {

// Why an operation did not start. Nothing of it is left behind.
enum class TRefusal {
    NoPort,       // no port is open
    Busy,         // another operation, or a read, write or reset of the link, is running
    Identifying,  // the box has not answered the identification of the connect yet
};
// "no port is open", "another operation is running", "the box has not answered the
// identification yet".
[[nodiscard]] std::string RefusalText(TRefusal refusal);

// Runs one box operation at a time over a device link. It is the link's outcome consumer:
// outcomes of the running operation's transfers go to it, every outcome then goes to the
// listeners, marked with whether an operation started it (a listener such as the undo history
// cares only about the ones the user started with the classic buttons).
class TOperationRunner final : private IOperationDriver {
public:
    using ResultHandler = std::function<void(const TOperationResult&)>;
    using ProgressHandler = std::function<void(const TOperationProgress&)>;
    using OutcomeListener = std::function<void(const TOperationOutcome&, bool byOperation)>;

    TOperationRunner(TDeviceLink& link, TAlignSetting& setting);
    ~TOperationRunner() override;
    TOperationRunner(const TOperationRunner&) = delete;
    TOperationRunner& operator=(const TOperationRunner&) = delete;

    // Starts op, or refuses at once. done is called exactly once when it has ended (possibly
    // before Start returns); it may start the next operation.
    [[nodiscard]] std::optional<TRefusal> Start(std::unique_ptr<TBoxOperation> op,
                                                ResultHandler done, ProgressHandler progress = {});
    // While an operation runs, the link's frames address the operation's index: a caller keeps
    // its own read, write, reset and index selection locked meanwhile. The selection is given
    // back when the operation ends.
    [[nodiscard]] bool Running() const { return op_ != nullptr; }

    void AddOutcomeListener(OutcomeListener listener);

private:
    TAlignSetting& Setting() override { return setting_; }
    bool SingleOutput() const override;
    void StartRead(int index) override;
    void StartCheckedRead(int index) override;
    void StartWrite(int index) override;
    void StartReset(int index) override;
    void SelectIndex(int index) override;
    void SendLive(Field f) override;
    void Progress(const TOperationProgress& progress) override;
    void Finish(TOperationResult result) override;

    void OnOutcome(const TOperationOutcome& outcome);
    // Runs one call into the operation; outcomes that arrive meanwhile wait until it has
    // returned, so an operation is never entered twice.
    template <class Call>
    void Enter(Call call);
    void StartTransfer(int index, void (TDeviceLink::*start)());
    void Complete();

    TDeviceLink& link_;
    TAlignSetting& setting_;
    std::unique_ptr<TBoxOperation> op_;
    ResultHandler done_;
    ProgressHandler progress_;
    char indexBefore_ = 'A';
    bool awaiting_ = false;  // a transfer of the operation has not been reported yet
    bool inside_ = false;
    std::deque<TOperationOutcome> queued_;
    std::optional<TOperationResult> result_;
    std::vector<std::string> notes_;  // of the running operation's transfers
    std::vector<OutcomeListener> listeners_;
};

}  // namespace trevok
