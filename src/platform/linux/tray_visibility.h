#pragma once

// Whether anything on the desktop can show a tray icon: a StatusNotifier watcher with a
// registered host on the session bus, or an XEmbed system tray on the X11 screen.

#include <functional>
#include <string>

namespace zeb::gtk {

// Looks now and again whenever either changes; the first time neither is there, calls
// on_unseen with the reason in English, once. Call on the loop thread, once.
void watch_tray_visibility(std::function<void(const std::string& why)> on_unseen);

}  // namespace zeb::gtk
