#pragma once

// Hands work to the event-loop thread, which owns every window of the shell. Work handed over
// from other threads runs in one FIFO, so it keeps call order. The tasks travel as a message to
// a message-only window of the loop thread, which also runs inside modal loops (the tray menu).

#include <windows.h>

#include <functional>
#include <future>
#include <memory>

namespace zeb::win32 {

// Makes the calling thread the loop thread, with its message window; false when the window
// cannot be made.
bool start_loop_tasks();
bool on_loop_thread();
// Runs the task now on the loop thread, else queues it and returns at once.
void post_to_loop(std::function<void()> task);
// Drops the queued tasks and refuses new ones; their waiting callers get their fallback.
void close_loop_tasks();
// Waits while kMaxQueued tasks are queued; returns at once on the loop thread and once the
// loop tasks are closed.
void wait_for_room();

// Runs f on the loop thread and returns its result; fallback when the loop has ended first.
template <class T>
T call_on_loop(std::function<T()> f, T fallback) {
    if (on_loop_thread()) return f();
    auto promise = std::make_shared<std::promise<T>>();
    auto future = promise->get_future();
    post_to_loop([promise, f = std::move(f)] { promise->set_value(f()); });
    try {
        return future.get();
    } catch (const std::future_error&) {
        return fallback;
    }
}

}  // namespace zeb::win32
