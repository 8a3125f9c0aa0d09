/*
 * Queues a source on GLib's default main context that repeats until run_loop_tasks() returns
 * false.
 */
#include "platform/common/loop_tasks.h"

#include <glib.h>

namespace zeb::loop {

void wake_loop() {
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer) -> gboolean { return run_loop_tasks() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE; },
        nullptr, nullptr);
}

}  // namespace zeb::loop
