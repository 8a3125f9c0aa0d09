#include "platform/common/window_calls.h"

#include <future>
#include <memory>
#include <utility>

#include "platform/shell.h"

namespace zeb {

Failure change_window(const std::string& label, std::function<void(ShellWindow&)> change) {
    if (!shell_has_window(label)) return "no window labelled " + label;
    hand_to_loop([label, change = std::move(change)] {
        if (ShellWindow* w = find_window(label)) change(*w);
    });
    return std::nullopt;
}

// The caller waits until the query has run, or until the loop has dropped it unrun, so the
// references it holds outlive it.
bool ask_window(const std::string& label, const std::function<void(ShellWindow&)>& query) {
    auto ask = [&label, &query] {
        ShellWindow* w = find_window(label);
        if (w) query(*w);
        return w != nullptr;
    };
    if (shell_on_loop_thread()) return ask();
    auto answered = std::make_shared<std::promise<bool>>();
    auto answer = answered->get_future();
    hand_to_loop([answered, ask] { answered->set_value(ask()); });
    try {
        return answer.get();
    } catch (const std::future_error&) {
        return false;
    }
}

}  // namespace zeb
