/*
 * Runs one callback per box on separate threads and records in a flag per box which calls returned
 * normally. Start resets the state and launches the threads, Wait joins them, and Finished reads
 * the flags.
 */
#include "site/BoxThreads.h"

#include <system_error>
#include <thread>

namespace trevok::site {

namespace {

class TStdThread final : public IBoxThread {
public:
    explicit TStdThread(std::function<void()> body) : thread_(std::move(body)) {}
    // A std::thread destroyed while joinable ends the program, so the destructor joins first; the
    // joinable test lets Join be called repeatedly.
    ~TStdThread() override { Join(); }
    void Join() override {
        if (thread_.joinable()) thread_.join();
    }

private:
    std::thread thread_;
};

}  // namespace

std::unique_ptr<IBoxThread> StartStdThread(std::function<void()> body) {
    try {
        return std::make_unique<TStdThread>(std::move(body));
    } catch (const std::system_error&) {
        return nullptr;  // the box counts as not finished
    }
}

TBoxThreads::TBoxThreads(TThreadStart start) : start_(std::move(start)) {}

TBoxThreads::~TBoxThreads() { Wait(); }

void TBoxThreads::Start(std::size_t count, std::function<void(std::size_t)> body) {
    // Running bodies use body_ and finished_, so they must end before either is replaced.
    Wait();
    threads_.clear();
    body_ = std::move(body);
    count_ = count;
    finished_ = std::make_unique<std::atomic<bool>[]>(count);
    for (std::size_t box = 0; box < count; ++box) {
        // Cleared before the thread starts, so that it cannot overwrite the body's true.
        finished_[box] = false;
        threads_.push_back(start_([this, box] {
            try {
                body_(box);
                finished_[box] = true;
            } catch (...) {
                // Ends this box only; the caller sees it as not finished.
            }
        }));
    }
}

void TBoxThreads::Wait() {
    for (const auto& t : threads_)
        if (t) t->Join();
}

bool TBoxThreads::Finished(std::size_t box) const { return box < count_ && finished_[box]; }

}  // namespace trevok::site
