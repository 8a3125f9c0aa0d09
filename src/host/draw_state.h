#pragma once

// The presenter's drawing state and the shortcut tables.

#include <cstdint>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/failure.h"
#include "platform/hotkeys.h"

namespace zeb {

// The drawing state starts as DrawState{}; the pages start from the same values (ui/draw.js).
struct DrawState {
    bool on = false;
    std::string tool = "pen";
    std::string color = "#ff3b30";
    bool head_at_start = true;
    double hl_size = 0.05;

    bool operator==(const DrawState&) const = default;
};

// The highlighter's size, as a fraction of the overlay's height: its bounds, and the factor of one
// step up or down. The overlay page's wheel keeps to the same (ui/draw.js).
struct HighlighterSize {
    double min;
    double max;
    double step;
};
inline constexpr HighlighterSize kHighlighterSize{0.015, 0.25, 1.15};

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
