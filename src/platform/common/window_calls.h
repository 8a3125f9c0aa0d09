#pragma once

// Changes and queries of a shell's window by its label, for both shells: the look-up, the hop to
// the loop thread and the wait for its answer. Each shell defines its window record.

#include <functional>
#include <optional>
#include <string>

#include "platform/common/window_registry.h"
#include "platform/failure.h"

namespace zeb {

// Hands the change over to the loop thread; fails at once for an unknown label.
Failure change_window(const std::string& label, std::function<void(ShellWindow&)> change);
// Runs the query on the loop thread and waits for it; false for an unknown label or when the
// loop has ended.
bool ask_window(const std::string& label, const std::function<void(ShellWindow&)>& query);

// The query's answer; none for an unknown label or when the loop has ended.
template <class T>
std::optional<T> query_window(const std::string& label,
                              const std::function<std::optional<T>(ShellWindow&)>& query) {
    std::optional<T> answer;
    ask_window(label, [&](ShellWindow& w) { answer = query(w); });
    return answer;
}

}  // namespace zeb
