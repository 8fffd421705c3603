#include "site/qt/QtSiteSeams.h"

#include <QThread>

#include "cli/CliSession.h"
#include "cli/SiteBoxLink.h"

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

TSiteKind KindOfCode(int code) {
    switch (code) {
        case cli::kExitTimeout: return TSiteKind::NoAnswer;
        case cli::kExitFile: return TSiteKind::FileFailed;
        default: return TSiteKind::PortFailed;
    }
}

// The serial box link, speaking the engine's kinds.
class TSerialSiteLink final : public ISiteBoxLink {
public:
    explicit TSerialSiteLink(TLineSink trace) : link_(std::move(trace)) {}

    TBoxIdentity Open(const std::string& port) override {
        try {
            return link_.Open(port);
        } catch (const cli::SiteBoxError& e) {
            throw TSiteBoxError(KindOfCode(e.Code()), e.what(), e.Result());
        }
    }
    TOperationResult Run(std::unique_ptr<TBoxOperation> op) override {
        try {
            return link_.Run(std::move(op));
        } catch (const cli::SiteBoxError& e) {
            throw TSiteBoxError(KindOfCode(e.Code()), e.what(), e.Result());
        }
    }
    void Close() override { link_.Close(); }

private:
    cli::TSiteBoxLink link_;
};

}  // namespace

std::unique_ptr<IBoxThread> StartQtThread(std::function<void()> body) {
    return std::make_unique<TQtBoxThread>(std::move(body));
}

TSiteLinkFactory SerialSiteLinks() {
    return [](TLineSink trace) -> std::unique_ptr<ISiteBoxLink> {
        return std::make_unique<TSerialSiteLink>(std::move(trace));
    };
}

}  // namespace trevok::site
