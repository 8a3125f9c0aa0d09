#pragma once

// Hands work to the GTK event-loop thread. GTK is single-threaded: every shell operation runs
// there. Work handed over from other threads runs in one FIFO, so it keeps call order.

#include <exception>
#include <functional>
#include <future>
#include <memory>

namespace zeb::gtk {

// Makes the calling thread the loop thread.
void set_loop_thread();
bool on_loop_thread();
// Runs the task now on the loop thread, else queues it and returns at once.
void post_to_loop(std::function<void()> task);
// Drops the queued tasks and refuses new ones; their waiting callers get their fallback.
void close_loop_tasks();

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

}  // namespace zeb::gtk
