#include "site/qt/QtSiteSeams.h"

#include <QThread>

#include "site/qt/SiteBoxLink.h"

namespace trevok::site {

namespace {

class TQtBoxThread final : public IBoxThread {
public:
    explicit TQtBoxThread(std::function<void()> body) : thread_(QThread::create(std::move(body))) {
        thread_->start();
    }
    ~TQtBoxThread() override { Join(); }
    void Join() override { thread_->wait(); }

private:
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
