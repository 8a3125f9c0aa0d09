/*
 * Holds the shortcut handler under a mutex and calls it on the loop thread, looking it up when the
 * task runs.
 */
#include "platform/common/hotkey_delivery.h"

#include <functional>
#include <mutex>
#include <utility>

#include "platform/common/loop_tasks.h"

namespace zeb {

namespace {

struct Delivery {
    std::mutex mutex;
    std::function<void(const Hotkey&, KeyEvent)> handler;
};

Delivery& delivery() {
    // Never destroyed: other threads may still use it while the process exits.
    static auto* instance = new Delivery;
    return *instance;
}

}  // namespace

void hotkeys_set_handler(std::function<void(const Hotkey&, KeyEvent)> handler) {
    std::lock_guard lock(delivery().mutex);
    delivery().handler = std::move(handler);
}

void deliver_hotkey(const Hotkey& hotkey, KeyEvent event) {
    // Captures copies, as the task may run after the caller has returned.
    loop::post_to_loop([hotkey, event] {
        std::function<void(const Hotkey&, KeyEvent)> handler;
        {
            // Released before the call, so the handler may itself set another one without
            // deadlock.
            std::lock_guard lock(delivery().mutex);
            handler = delivery().handler;
        }
        if (handler) handler(hotkey, event);
    });
}

}  // namespace zeb
