#include "platform/common/window_calls.h"

#include <utility>

#include "platform/common/loop_tasks.h"

namespace zeb {

Failure change_window(const std::string& label, std::function<void(ShellWindow&)> change) {
    if (!window_known(label)) return "no window labelled " + label;
    loop::post_to_loop([label, change = std::move(change)] {
        if (ShellWindow* w = find_window(label)) change(*w);
    });
    return std::nullopt;
}

// The caller waits until the query has run, or until the loop has dropped it unrun, so the
// references it holds outlive it.
bool ask_window(const std::string& label, const std::function<void(ShellWindow&)>& query) {
    return loop::call_on_loop<bool>(
        [&label, &query] {
            ShellWindow* w = find_window(label);
            if (w) query(*w);
            return w != nullptr;
        },
        false);
}

}  // namespace zeb
