#pragma once

// The presenter's drawing state and the shortcut tables.

#include <cstdint>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/failure.h"
#include "platform/hotkeys.h"

namespace zeb {

struct DrawState {
    bool on = false;
    std::string tool = "pen";
    std::string color = "#ff3b30";
    bool head_at_start = true;
    double hl_size = 0.05;

    bool operator==(const DrawState&) const = default;
};

// {"on":…,"tool":…,"color":…,"headAtStart":…,"hlSize":…}, compact, in this order.
std::string draw_state_json(const DrawState& state);
// Reads the object or array form; missing members take the defaults, wrong types are an error.
Expected<DrawState> read_draw_state(const nlohmann::json& value);
// DrawState { on: true, tool: "pen", color: "#ff3b30", head_at_start: true, hl_size: 0.05 }
std::string draw_state_log_text(const DrawState& state);

// Action name → shortcut string.
using KeyMap = std::map<std::string, std::string>;
KeyMap default_key_map();

struct RegisteredShortcut {
    std::string action;
    Hotkey hotkey;
};
// Shortcut id → what is registered under it now.
using RegisteredShortcuts = std::map<uint32_t, RegisteredShortcut>;

}  // namespace zeb
