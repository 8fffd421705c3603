#include "site/qt/QtSiteSeams.h"

#include <QThread>
#include <mutex>

#include "site/qt/SiteBoxLink.h"

namespace trevok::site {

namespace {

class TQtBoxThread final : public IBoxThread {
public:
    explicit TQtBoxThread(std::function<void()> body)
        : thread_(QThread::create([this, body = std::move(body)] {
              body();
              const std::lock_guard ended(end_);
          })) {
        thread_->start();
    }
    ~TQtBoxThread() override { Join(); }
    void Join() override {
        thread_->wait();
        // QThread::wait hands the body's work over through Qt's own locks, which
        // ThreadSanitizer cannot see; taking the lock the body released last makes the
        // hand-off one it sees, so a caller reusing what the body touched is not a race to it.
        const std::lock_guard ended(end_);
    }

private:
    std::mutex end_;
    std::unique_ptr<QThread> thread_;
};

}  // namespace

std::unique_ptr<IBoxThread> StartQtThread(std::function<void()> body) {
    return std::make_unique<TQtBoxThread>(std::move(body));
}

TSiteLinkFactory SerialSiteLinks() {
    return [](TLineSink trace) -> std::unique_ptr<ISiteBoxLink> {
        return std::make_unique<TSiteBoxLink>(std::move(trace));
    };
}

}  // namespace trevok::site
