#include "host/dispatch.h"

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "host/json_text.h"
#include "host/shortcuts.h"
#include "platform/shell.h"

namespace zeb {

namespace {

const std::string kOverlay = "overlay";
const std::string kToolbar = "toolbar";

std::string apply_script(const std::string& text) {
    return "window.zebApply(" + text + ")";
}

bool is_overlay_message(const std::string& t) {
    return t == "s" || t == "p" || t == "u" || t == "e" || t == "c" || t == "clear" || t == "debug";
}

// A number member or element into a double; false for any other type.
bool read_number(const nlohmann::json& v, double& out) {
    if (!v.is_number()) return false;
    out = v.get<double>();
    return true;
}

// A string member or element (null counts as absent); false for any other type.
bool read_optional_string(const nlohmann::json& v, std::optional<std::string>& out) {
    if (v.is_null()) {
        out.reset();
        return true;
    }
    if (!v.is_string()) return false;
    out = v.get<std::string>();
    return true;
}

}  // namespace

ShareRequest share_request_from_json(const nlohmann::json& value) {
    ShareRequest request;
    bool ok = true;
    if (value.is_object()) {
        if (auto it = value.find("w"); it != value.end()) ok = ok && read_number(*it, request.w);
        if (auto it = value.find("h"); it != value.end()) ok = ok && read_number(*it, request.h);
        if (auto it = value.find("surface"); it != value.end()) {
            ok = ok && read_optional_string(*it, request.surface);
        }
        if (auto it = value.find("label"); it != value.end()) {
            ok = ok && read_optional_string(*it, request.label);
        }
    } else if (value.is_array()) {
        if (value.size() > 4) return {};
        if (value.size() > 0) ok = ok && read_number(value[0], request.w);
        if (value.size() > 1) ok = ok && read_number(value[1], request.h);
        if (value.size() > 2) ok = ok && read_optional_string(value[2], request.surface);
        if (value.size() > 3) ok = ok && read_optional_string(value[3], request.label);
    } else {
        return {};
    }
    return ok ? request : ShareRequest{};
}

void push_to_overlay(const HostState& state, const nlohmann::json& message) {
    std::string text = to_json_text(message);
    std::lock_guard lock(state.pending->mutex);
    auto& pending = state.pending->value;
    if (pending.ready) {
        // The shell fails the evaluation when the window is gone: the message is dropped.
        (void)shell_eval(kOverlay, apply_script(text));
    } else {
        pending.queue.push_back(std::move(text));
    }
}

std::function<void(const std::string& label)> overlay_page_load_handler(const HostState& state) {
    auto pending = state.pending;
    return [pending](const std::string& label) {
        std::lock_guard lock(pending->mutex);
        pending->value.ready = true;
        std::vector<std::string> queue;
        queue.swap(pending->value.queue);
        for (const auto& text : queue) (void)shell_eval(label, apply_script(text));
    };
}

void apply_config(const HostState& state, const nlohmann::json& message) {
    if (auto it = message.find("keys"); it != message.end() && it->is_object()) {
        std::lock_guard lock(state.keys->mutex);
        for (const auto& [action, shortcut] : it->items()) {
            if (shortcut.is_string()) state.keys->value[action] = shortcut.get<std::string>();
        }
    }
    bool on = false;
    {
        std::lock_guard lock(state.draw->mutex);
        on = state.draw->value.on;
    }
    register_shortcuts(state, on);
    if (auto it = message.find("labels"); it != message.end() && shell_has_window(kToolbar)) {
        (void)shell_eval(kToolbar, "window.zebKeys && window.zebKeys(" + to_json_text(*it) + ")");
    }
}

void dispatch_message(const HostState& state, const nlohmann::json& message) {
    if (!message.is_object()) return;
    auto t_it = message.find("t");
    if (t_it == message.end() || !t_it->is_string()) return;
    const auto& t = t_it->get_ref<const std::string&>();
    if (is_overlay_message(t)) {
        push_to_overlay(state, message);
    } else if (t == "stop") {
        shell_exit(0);
    } else if (t == "share") {
        auto it = message.find("share");
        handle_share(state, share_request_from_json(it == message.end() ? nlohmann::json() : *it));
    } else if (t == "config") {
        apply_config(state, message);
    } else if (t == "selftest") {
        if (!state.selftest) return;
        if (shell_has_window(kOverlay)) (void)shell_eval(kOverlay, "window.zebSelfTest()");
    }
}

void sleep_real(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void run_demo(const HostState& state, const std::optional<std::string>& label,
              const SleepFn& sleep) {
    ShareRequest request;
    request.label = label.value_or("screen:-1:0");
    handle_share(state, request);
    push_to_overlay(state, {{"t", "debug"}, {"ms", 6000}});
    sleep(600);
    std::vector<nlohmann::json> points;
    for (int i = 0; i <= 60; ++i) {
        double x = i * 0.7 / 60 + 0.15;
        double y = std::sin(18 * x) * 0.15 + 0.5;
        points.push_back(nlohmann::json::array({x, y}));
    }
    push_to_overlay(state, {{"t", "s"},
                            {"id", "demo1"},
                            {"tool", "pen"},
                            {"color", "#ff3b30"},
                            {"w", 0.008},
                            {"pts", nlohmann::json::array({points[0]})}});
    for (std::size_t i = 1; i < points.size(); i += 3) {
        auto group = nlohmann::json::array();
        for (std::size_t j = i; j < i + 3 && j < points.size(); ++j) group.push_back(points[j]);
        push_to_overlay(state, {{"t", "p"}, {"id", "demo1"}, {"pts", group}});
        sleep(25);
    }
    push_to_overlay(state, {{"t", "e"}, {"id", "demo1"}});
    push_to_overlay(state, {{"t", "s"},
                            {"id", "demo2"},
                            {"tool", "rect"},
                            {"color", "#ffcc00"},
                            {"w", 0.006},
                            {"pts", nlohmann::json::array({nlohmann::json::array({0.3, 0.25}),
                                                           nlohmann::json::array({0.7, 0.75})})}});
    push_to_overlay(state, {{"t", "e"}, {"id", "demo2"}});
    sleep(5500);
    shell_exit(0);
}

}  // namespace zeb
