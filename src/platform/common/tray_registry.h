#pragma once

// The tray icons the shell has made, kept alike by both shells: per icon its options (tooltip,
// the menu's items in order with their texts and enabled flags), readable from any thread. The
// seam's tray calls (shell_calls.cpp) come here, over what each shell does natively (the last
// block).

#include <cstddef>
#include <optional>
#include <string>

#include "platform/shell.h"

namespace zeb::tray {

// shell_tray_create and the other tray calls of platform/shell.h.
Failure create(const TrayOptions& options);
bool exists(const std::string& tray_id);
Failure set_tooltip(const std::string& tray_id, const std::string& tooltip);
Failure set_item_text(const std::string& tray_id, const std::string& item_id,
                      const std::string& text);

// The icon's options as they are now; none for an unknown icon.
std::optional<TrayOptions> options_of(const std::string& tray_id);
// The user chose the item at that position of the icon's menu: its on_menu runs with the id.
void choose(const std::string& tray_id, std::size_t item_index);
// Forgets every icon: the shell has removed them.
void forget_all();

// Each shell's own, on the loop thread: the native icon with its menu, and its changes.
Failure add_native(const TrayOptions& options);
Failure set_native_tooltip(const std::string& tray_id, const std::string& tooltip);
// The item at that position of the menu now reads as item.text.
Failure set_native_item_text(const std::string& tray_id, std::size_t item_index,
                             const TrayItem& item);

}  // namespace zeb::tray
