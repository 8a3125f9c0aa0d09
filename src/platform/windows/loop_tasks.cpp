#include "platform/windows/loop_tasks.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace zeb::win32 {

namespace {

constexpr UINT kRunTasks = WM_APP + 1;
// At most this many tasks run per message, so a flood of work cannot starve input and painting.
constexpr int kTasksPerMessage = 64;
// wait_for_room lets a producer go on while fewer tasks than this are queued.
constexpr std::size_t kMaxQueued = 256;

struct LoopTasks {
    std::mutex mutex;
    std::condition_variable room;
    std::deque<std::function<void()>> queue;
    bool scheduled = false;
    bool closed = false;
    std::thread::id loop_thread;
    HWND window = nullptr;
};

LoopTasks& tasks() {
    // Never destroyed: other threads may still use it while the process exits.
    static auto* instance = new LoopTasks;
    return *instance;
}

void run_queued() {
    auto& t = tasks();
    for (int i = 0; i < kTasksPerMessage; ++i) {
        std::function<void()> task;
        {
            std::lock_guard lock(t.mutex);
            if (t.queue.empty()) {
                t.scheduled = false;
                return;
            }
            task = std::move(t.queue.front());
            t.queue.pop_front();
            if (t.queue.size() < kMaxQueued) t.room.notify_all();
        }
        task();
    }
    PostMessageW(t.window, kRunTasks, 0, 0);
}

LRESULT CALLBACK loop_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == kRunTasks) {
        run_queued();
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

bool start_loop_tasks() {
    auto& t = tasks();
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof(window_class);
    window_class.lpfnWndProc = loop_window_proc;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = L"ZebOverlayLoop";
    RegisterClassExW(&window_class);
    HWND window = CreateWindowExW(0, window_class.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                  nullptr, window_class.hInstance, nullptr);
    if (!window) return false;
    std::lock_guard lock(t.mutex);
    t.loop_thread = std::this_thread::get_id();
    t.window = window;
    t.closed = false;
    return true;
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
    if (t.closed || !t.window) return;
    t.queue.push_back(std::move(task));
    if (!t.scheduled) {
        t.scheduled = true;
        PostMessageW(t.window, kRunTasks, 0, 0);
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

void wait_for_room() {
    auto& t = tasks();
    std::unique_lock lock(t.mutex);
    if (t.loop_thread == std::this_thread::get_id()) return;
    t.room.wait(lock, [&] { return t.closed || t.queue.size() < kMaxQueued; });
}

}  // namespace zeb::win32
