#pragma once
#include <QObject>
#include <deque>
#include <functional>
#include <mutex>

namespace trevok::ui {

// Runs functions on the thread this object lives in, posted from any other thread (the port
// listing, the site panel's boxes). Qt's event queue orders the two threads, but Qt is not built
// with ThreadSanitizer, so a functor handed through it looks like a race; here the functions
// pass through a mutex and only a call by name goes through Qt.
class TThreadMailbox : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~TThreadMailbox() override;

    void Post(std::function<void()> call);
    // Called on this object's thread once the posting threads have ended (after QThread::wait,
    // which ThreadSanitizer cannot see): everything they did before their last Post happened
    // before what follows.
    void Settle();

private:
    Q_INVOKABLE void Deliver();

    std::mutex mutex_;
    std::deque<std::function<void()>> pending_;
};

}  // namespace trevok::ui
