#include "platform/linux/loop_tasks.h"

#include <glib.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace zeb::gtk {

namespace {

// At most this many tasks run per dispatch, so a flood of scripts cannot starve drawing.
constexpr int kTasksPerDispatch = 64;
// wait_for_room lets a producer go on while queued tasks and outstanding work stay below this.
constexpr std::size_t kMaxUndone = 256;

struct LoopTasks {
    std::mutex mutex;
    std::condition_variable room;
    std::deque<std::function<void()>> queue;
    std::size_t outstanding = 0;
    bool scheduled = false;
    bool closed = false;
    std::thread::id loop_thread;
};

// With the mutex held.
bool has_room(const LoopTasks& t) {
    return t.closed || t.queue.size() + t.outstanding < kMaxUndone;
}

LoopTasks& tasks() {
    // Never destroyed: other threads may still use it while the process exits.
    static auto* instance = new LoopTasks;
    return *instance;
}

gboolean run_queued(gpointer) {
    auto& t = tasks();
    for (int i = 0; i < kTasksPerDispatch; ++i) {
        std::function<void()> task;
        {
            std::lock_guard lock(t.mutex);
            if (t.queue.empty()) {
                t.scheduled = false;
                return G_SOURCE_REMOVE;
            }
            task = std::move(t.queue.front());
            t.queue.pop_front();
            if (has_room(t)) t.room.notify_all();
        }
        task();
    }
    return G_SOURCE_CONTINUE;
}

}  // namespace

void set_loop_thread() {
    std::lock_guard lock(tasks().mutex);
    tasks().loop_thread = std::this_thread::get_id();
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
    if (t.closed) return;
    t.queue.push_back(std::move(task));
    if (!t.scheduled) {
        t.scheduled = true;
        g_idle_add_full(G_PRIORITY_DEFAULT, run_queued, nullptr, nullptr);
    }
}

void close_loop_tasks() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(tasks().mutex);
        tasks().closed = true;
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
    if (t.loop_thread == std::this_thread::get_id()) return;
    t.room.wait(lock, [&] { return has_room(t); });
}

}  // namespace zeb::gtk
