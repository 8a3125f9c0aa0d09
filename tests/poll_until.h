#pragma once

// Tests wait for what another thread or process does by looking for it again and again.

#include <chrono>
#include <thread>

namespace zeb {

// Looks for the condition every `every` until it holds; false when it still does not once
// `deadline` has passed.
template <class F>
bool poll_until(F condition, std::chrono::milliseconds deadline, std::chrono::milliseconds every) {
    auto end = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(every);
    }
    return condition();
}

}  // namespace zeb
