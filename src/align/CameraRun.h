#pragma once
#include <functional>
#include <vector>

#include "align/CameraAlignment.h"
#include "operations/BoxOperation.h"

namespace trevok::align {

// What one camera run aligns, and where.
struct TCameraRunPlan {
    int index = 1;  // the memory index (1 to 10) every move addresses
    std::vector<TCornerTarget> targets;
    // Line the outputs up instead of moving the corners onto targets.
    bool lineUp = false;
    std::vector<int> outputs;
};

// The camera loop as one box operation, the same for the window and trevok-cli. The runner
// keeps every other operation and the classic read, write and reset out while the corners
// move, and refuses it without a port. It starts no transfer: each move is the setting's
// SetValue (the window shows it) and the operation's own real-time send, addressed to the
// plan's index, with shift mode off for the run and put back afterwards, whatever the caller's
// Real Time and shift mode boxes say. Between pictures `pump` runs, so the box's replies and
// the window's painting go on.
class TCameraRun final : public TBoxOperation {
public:
    // camera, observer (may be null) and result outlive the operation; result gets the loop's
    // own result.
    TCameraRun(TCameraRunPlan plan, IMarkerCamera& camera, std::function<void()> pump,
               IAlignObserver* observer, TAlignResult& result)
        : plan_(std::move(plan)),
          camera_(camera),
          pump_(std::move(pump)),
          observer_(observer),
          result_(result) {}

    void Begin(IOperationDriver& driver) override;
    void OnOutcome(IOperationDriver&, const TOperationOutcome&) override {}

private:
    TCameraRunPlan plan_;
    IMarkerCamera& camera_;
    std::function<void()> pump_;
    IAlignObserver* observer_;
    TAlignResult& result_;
};

}  // namespace trevok::align
