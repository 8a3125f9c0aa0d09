/*
 * Queues tasks from other threads under one mutex and runs them in batches on the loop thread. A
 * post wakes the loop when no run is pending, and run_loop_tasks then takes tasks until it finds
 * the queue empty. Queued and outstanding work share one bound, on which producers wait through
 * the room condition.
 */
#include "platform/common/loop_tasks.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace zeb::loop {

namespace {

// At most this many tasks run per batch, so a flood of scripts cannot starve input and drawing.
constexpr int kTasksPerBatch = 64;

struct LoopTasks {
    std::mutex mutex;
    std::condition_variable room;
    std::deque<std::function<void()>> queue;
    std::size_t outstanding = 0;
    // True from a wake-up until a run finds the queue empty; posts in between need no second wake.
    bool scheduled = false;
    bool open = false;
    std::thread::id loop_thread;
};

LoopTasks& tasks() {
    // Never destroyed: other threads may still use it while the process exits.
    static auto* instance = new LoopTasks;
    return *instance;
}

// With the mutex held.
bool has_room(const LoopTasks& t) {
    return !t.open || t.queue.size() + t.outstanding < kMaxUndone;
}

}  // namespace

void start_loop_tasks() {
    std::lock_guard lock(tasks().mutex);
    tasks().loop_thread = std::this_thread::get_id();
    tasks().open = true;
}

bool on_loop_thread() {
    std::lock_guard lock(tasks().mutex);
    return tasks().loop_thread == std::this_thread::get_id();
}

void post_to_loop(std::function<void()> task) {
    if (on_loop_thread()) {
        task();
        return;
    }
    auto& t = tasks();
    std::lock_guard lock(t.mutex);
    if (!t.open) return;
    t.queue.push_back(std::move(task));
    if (!t.scheduled) {
        t.scheduled = true;
        // Runs with the mutex held, so wake_loop must not post or run tasks from inside the call.
        wake_loop();
    }
}

void close_loop_tasks() {
    // Swapped out so that the tasks are destroyed after the lock is released: their captures may
    // run code that needs the mutex.
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(tasks().mutex);
        tasks().open = false;
        tasks().scheduled = false;
        dropped.swap(tasks().queue);
    }
    tasks().room.notify_all();
}

void begin_outstanding() {
    std::lock_guard lock(tasks().mutex);
    ++tasks().outstanding;
}

void end_outstanding() {
    auto& t = tasks();
    std::lock_guard lock(t.mutex);
    if (t.outstanding > 0) --t.outstanding;
    if (has_room(t)) t.room.notify_all();
}

void wait_for_room() {
    auto& t = tasks();
    std::unique_lock lock(t.mutex);
    // Compared directly, as on_loop_thread would lock the mutex this thread already holds.
    if (t.loop_thread == std::this_thread::get_id()) return;
    t.room.wait(lock, [&] { return has_room(t); });
}

bool run_loop_tasks() {
    auto& t = tasks();
    for (int i = 0; i < kTasksPerBatch; ++i) {
        std::function<void()> task;
        {
            std::lock_guard lock(t.mutex);
            if (t.queue.empty()) {
                t.scheduled = false;
                return false;
            }
            task = std::move(t.queue.front());
            t.queue.pop_front();
            if (has_room(t)) t.room.notify_all();
        }
        task();
    }
    // Reached after 64 tasks even if the queue is now empty. The scheduled flag stays true, so
    // without another call later posts would wake nobody.
    return true;
}

}  // namespace zeb::loop
