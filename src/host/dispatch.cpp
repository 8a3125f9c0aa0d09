/*
 * Routes each parsed message by its "t" member. Stroke, clear and debug messages go on to the
 * overlay unchanged, while the others are acted on here: share, config, stop and selftest.
 * Messages without a usable type, or with an unknown one, are dropped without a reply.
 */
#include "host/dispatch.h"

#include <mutex>
#include <optional>
#include <string>

#include "host/page_calls.h"
#include "host/page_recovery.h"
#include "host/share.h"
#include "host/shortcut_registration.h"
#include "platform/shell.h"

namespace zeb {

namespace {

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

// Takes an object or an array, and missing members keep their defaults. One member of the wrong
// type discards the whole request: {"w": 800, "h": "x"} gives a default request, not one with
// width 800.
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
        // The array form is positional: w, h, surface, label. It may stop early, but a fifth
        // element makes it unusable.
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

void apply_config(const HostState& state, const nlohmann::json& message) {
    // Merges into the key map: actions not named keep their shortcuts, and values that are not
    // strings are skipped. The lock ends with this block, so it is not held during the
    // registration below.
    if (auto it = message.find("keys"); it != message.end() && it->is_object()) {
        std::lock_guard lock(state.keys->mutex);
        for (const auto& [action, shortcut] : it->items()) {
            if (shortcut.is_string()) state.keys->value[action] = shortcut.get<std::string>();
        }
    }
    // Runs even when the message has no "keys".
    register_shortcuts(state);
    if (auto it = message.find("labels"); it != message.end()) {
        // The labels are both remembered in the state and shown on the toolbar now.
        remember_key_labels(state, *it);
        toolbar_show_key_labels(*it);
    }
}

void dispatch_message(const HostState& state, const nlohmann::json& message) {
    if (!message.is_object()) return;
    auto t_it = message.find("t");
    if (t_it == message.end() || !t_it->is_string()) return;
    // A reference into the message, not a copy; it is valid as long as the message is.
    const auto& t = t_it->get_ref<const std::string&>();
    if (is_overlay_message(t)) {
        push_to_overlay(state, message);
    } else if (t == "stop") {
        shell_exit(0);
    } else if (t == "share") {
        auto it = message.find("share");
        // Without a "share" member a null is passed, which becomes the default request.
        handle_share(state, share_request_from_json(it == message.end() ? nlohmann::json() : *it));
    } else if (t == "config") {
        apply_config(state, message);
    } else if (t == "selftest") {
        // Ignored unless the host state has its selftest flag set.
        if (state.selftest) overlay_start_self_test();
    }
}

}  // namespace zeb
