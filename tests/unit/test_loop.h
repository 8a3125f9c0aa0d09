#pragma once

// A loop thread of a test's own for the shells' shared code (platform/common): it takes the loop
// tasks while it lives, runs them when woken, and closes the queue when it ends. This file's
// .cpp is the unit tests' wake_loop.

#include <functional>
#include <future>
#include <thread>

namespace zeb::loop {

class TestLoop {
  public:
    TestLoop();
    ~TestLoop();
    TestLoop(const TestLoop&) = delete;
    TestLoop& operator=(const TestLoop&) = delete;

    // Runs f on the loop thread and waits for it.
    void run_on_loop(const std::function<void()>& f);

  private:
    std::promise<void> started_;
    std::thread thread_;
};

// Holds the loop thread inside one task until released, so that tasks posted meanwhile stay
// queued and can be counted.
class Gate {
  public:
    explicit Gate(TestLoop& loop);
    ~Gate();
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;

    void release();

  private:
    std::promise<void> open_;
    bool released_ = false;
};

}  // namespace zeb::loop
