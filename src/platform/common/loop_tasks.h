#pragma once

// Hands work to the event-loop thread, which owns every window of the shell. Work handed over
// from other threads runs in one FIFO, so it keeps call order. Handing over never waits; a
// producer that may flood the loop calls wait_for_room first, with no lock held, so memory stays
// bounded by waiting, not by refusing work. The queue is the same for every shell; each shell
// only wakes its own loop (wake_loop) and has it call run_loop_tasks.

#include <cstddef>
#include <exception>
#include <functional>
#include <future>
#include <memory>

namespace zeb::loop {

// wait_for_room lets a producer go on while queued tasks and outstanding work stay below this.
inline constexpr std::size_t kMaxUndone = 256;

// Makes the calling thread the loop thread and takes tasks from now on.
void start_loop_tasks();
bool on_loop_thread();
// Runs the task now on the loop thread, else queues it and returns at once.
void post_to_loop(std::function<void()> task);
// Drops the queued tasks and refuses new ones; their waiting callers get their fallback.
void close_loop_tasks();

// Work handed on from the loop that is not done yet (a script that a page has not run yet),
// counted beside the queued tasks by wait_for_room.
void begin_outstanding();
void end_outstanding();
// Waits while queued tasks and outstanding work together reach kMaxUndone; returns at once on
// the loop thread (which would wait on itself) and once the loop tasks are closed.
void wait_for_room();

// On the loop thread: runs a batch of the queued tasks; true when some are left, and the loop
// must call again.
bool run_loop_tasks();
// Each shell's own: has its loop call run_loop_tasks soon.
void wake_loop();

// Runs f on the loop thread and returns its result; fallback when the loop has ended first.
template <class T>
T call_on_loop(std::function<T()> f, T fallback) {
    if (on_loop_thread()) return f();
    auto promise = std::make_shared<std::promise<T>>();
    auto future = promise->get_future();
    // The task holds the only reference, so a task dropped at closing breaks the promise.
    post_to_loop([promise = std::move(promise), f = std::move(f)] { promise->set_value(f()); });
    try {
        return future.get();
    } catch (const std::future_error&) {
        return fallback;
    }
}

}  // namespace zeb::loop
