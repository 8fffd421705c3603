#include "ui/frame/ThreadMailbox.h"

namespace trevok::ui {

TThreadMailbox::~TThreadMailbox() { Settle(); }

void TThreadMailbox::Post(std::function<void()> call) {
    // The call into Qt under the lock too: Settle then comes after it.
    const std::lock_guard<std::mutex> lock(mutex_);
    pending_.push_back(std::move(call));
    QMetaObject::invokeMethod(this, "Deliver", Qt::QueuedConnection);
}

void TThreadMailbox::Settle() { const std::lock_guard<std::mutex> lock(mutex_); }

void TThreadMailbox::Deliver() {
    std::deque<std::function<void()>> calls;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        calls.swap(pending_);
    }
    for (const auto& call : calls) call();
}

}  // namespace trevok::ui
