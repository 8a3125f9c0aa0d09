#pragma once

// The rules of binding the program's shortcuts through the GlobalShortcuts portal, on every
// version of the desktops' back ends: which calls to make, and what the desktop bound.
//
// Back ends differ. Plasma 5.27 to 6.0 bind the shortcuts given to CreateSession (its option
// "shortcuts") and answer BindShortcuts only by opening their settings window; later Plasma and
// GNOME bind through BindShortcuts, with a dialog or a settings window, and keep the binding for
// the next session of the same name.

#include <string>
#include <vector>

#include "platform/hotkeys.h"

namespace zeb::portal {

// The session's name: fixed, so the desktop finds the user's keys again at every start.
inline constexpr const char* kSessionToken = "zeb_overlay";

// A shortcut as a portal lists it.
struct Listed {
    std::string id;
    std::string trigger;  // trigger_description; empty when no keys are bound
};

// Whether BindShortcuts is to be asked after the session lists `listed`: only when one of the
// wanted shortcuts is not there. A back end that took the shortcuts from CreateSession lists
// them all, so it is never asked (there it would only open a settings window), and a desktop
// that kept an earlier binding shows no dialog again. A listed shortcut without keys is the
// user's choice or a clash with another program: asking again would not change it.
bool needs_binding(const std::vector<std::string>& wanted, const std::vector<Listed>& listed);

// What the desktop bound for each wanted shortcut, in the order wanted.
std::vector<DesktopBinding> bindings(const std::vector<std::string>& wanted,
                                     const std::vector<Listed>& listed);

}  // namespace zeb::portal
