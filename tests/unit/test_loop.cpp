/*
 * Gives unit tests a real thread that acts as the event loop behind the shared task queue. The
 * constructor returns once that thread has opened the queue; after that, wake_loop sets a flag and
 * run drains the tasks. The destructor closes the queue first, then stops and joins the thread.
 * The flags are process-wide, so one TestLoop may live at a time.
 */
#include "test_loop.h"

#include <condition_variable>
#include <mutex>

#include "platform/common/loop_tasks.h"

namespace zeb::loop {

namespace {

// What wake_loop tells the test loop; the queue calls wake_loop with its own lock held, so the
// loop never calls the queue while it holds this one.
struct Wake {
    std::mutex mutex;
    std::condition_variable changed;
    bool woken = false;
    bool stopping = false;
};

Wake& wake() {
    static Wake instance;
    return instance;
}

void run() {
    std::unique_lock lock(wake().mutex);
    while (true) {
        wake().changed.wait(lock, [] { return wake().woken || wake().stopping; });
        if (wake().stopping) return;
        // Cleared before draining, so a wake that arrives while tasks run causes another pass and
        // is not lost.
        wake().woken = false;
        lock.unlock();
        while (run_loop_tasks()) {
        }
        lock.lock();
    }
}

}  // namespace

void wake_loop() {
    {
        std::lock_guard lock(wake().mutex);
        wake().woken = true;
    }
    wake().changed.notify_all();
}

TestLoop::TestLoop() {
    {
        std::lock_guard lock(wake().mutex);
        // The flags outlive a loop, and a leftover stopping would end the next thread at once.
        wake().woken = false;
        wake().stopping = false;
    }
    thread_ = std::thread([this] {
        start_loop_tasks();
        started_.set_value();
        run();
    });
    started_.get_future().wait();
}

TestLoop::~TestLoop() {
    close_loop_tasks();
    {
        std::lock_guard lock(wake().mutex);
        wake().stopping = true;
    }
    wake().changed.notify_all();
    thread_.join();
}

void TestLoop::run_on_loop(const std::function<void()>& f) {
    std::promise<void> done;
    post_to_loop([&] {
        f();
        done.set_value();
    });
    done.get_future().wait();
}

Gate::Gate(TestLoop&) {
    std::promise<void> entered;
    post_to_loop([&entered, open = open_.get_future().share()] {
        entered.set_value();
        open.wait();
    });
    entered.get_future().wait();
}

Gate::~Gate() {
    release();
}

void Gate::release() {
    // The destructor releases too, and setting a promise twice would throw.
    if (released_) return;
    released_ = true;
    open_.set_value();
}

}  // namespace zeb::loop
