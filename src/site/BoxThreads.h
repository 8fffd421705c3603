#pragma once
// Many boxes at once: a thread for each box, so that one box that fails or hangs holds up no
// other. The command line's fleet and site runs and the window's site panel all start their
// boxes here; how a thread is started is the caller's (a box's link that needs a Qt event loop
// wants a Qt thread, a test std::thread).
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace trevok::site {

class IBoxThread {
public:
    virtual ~IBoxThread() = default;
    // Returns once the thread's body has returned.
    virtual void Join() = 0;
};

// Starts body on a new thread; nullptr when no thread could be made.
using TThreadStart = std::function<std::unique_ptr<IBoxThread>(std::function<void()> body)>;
[[nodiscard]] std::unique_ptr<IBoxThread> StartStdThread(std::function<void()> body);

class TBoxThreads {
public:
    explicit TBoxThreads(TThreadStart start = StartStdThread);
    // Waits for every box.
    ~TBoxThreads();
    TBoxThreads(const TBoxThreads&) = delete;
    TBoxThreads& operator=(const TBoxThreads&) = delete;

    // Runs body(0) ... body(count - 1), each on a thread of its own, and returns at once. An
    // exception that leaves a body ends that box only (it counts as not finished). Waits for
    // the boxes of an earlier Start first.
    void Start(std::size_t count, std::function<void(std::size_t box)> body);
    // Returns once every box has ended.
    void Wait();
    // After Wait: whether body(box) ran to its end (false: its thread did not start, or the
    // body threw).
    [[nodiscard]] bool Finished(std::size_t box) const;

private:
    TThreadStart start_;
    std::function<void(std::size_t)> body_;
    std::unique_ptr<std::atomic<bool>[]> finished_;
    std::size_t count_ = 0;
    std::vector<std::unique_ptr<IBoxThread>> threads_;
};

}  // namespace trevok::site
