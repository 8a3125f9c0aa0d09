#pragma once

// Where the browsers of the current user look for native-messaging hosts.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/failure.h"

namespace zeb {

// What stands between a browser found and this program starting from it.
enum class BrowserObstacle {
    none,
    // A Flatpak sandbox (`sandbox` names it) that starts the program once the user lets it talk
    // to Flatpak's own service.
    flatpak_permission,
    // A snap sandbox, which never lets the browser start a program outside it: not registered for.
    snap_sandbox,
};

// One place where a browser looks for hosts. The implementation fills it in and alone reads
// `where` and `sandbox`.
struct Browser {
    std::string name{};     // as the status lists it: "Chrome", "Brave Beta", "Chromium (Flatpak)"
    std::string where{};    // the implementation's own: a folder, a registry path
    std::string sandbox{};  // the sandbox's application id when the browser runs in one
    BrowserObstacle obstacle = BrowserObstacle::none;
    // Where the place is unknown: the environment variable it is found by, which is not set.
    std::string unset_variable{};
};

// The manifest every registration points at.
struct HostManifest {
    std::string host_name;
    std::filesystem::path file;  // empty when its folder is unknown
    // The manifest's text naming another program: for a browser that must start this one
    // through a launcher of its own.
    std::function<std::string(const std::string& program)> text_naming;
};

// The browsers to register for, in the order they are listed: those registered for on every
// machine, then those found.
std::vector<Browser> browser_targets();
// Every place a registration may have been made, found or not, for removing them.
std::vector<Browser> browser_places();
// Points the browser's entry for the host at the manifest, creating what is missing;
// `program` is the executable a launcher must start.
Failure browser_register_host(const Browser& browser, const HostManifest& manifest,
                              const std::string& program);
// Removes the browser's entry for the host when it is one this program made.
Failure browser_unregister_host(const Browser& browser, const HostManifest& manifest);

// Who a registration is for: the current user (a registration run) or every user of the machine
// (an installer or a package).
enum class Scope { user, machine };

// The browsers whose entry for the host exists in one scope, and the manifest the first of them
// points at.
struct FoundRegistration {
    std::filesystem::path manifest;
    std::vector<std::string> browsers;
};

// The registration of the host in the scope, if any browser has an entry for it.
std::optional<FoundRegistration> browser_find_host(Scope scope, const HostManifest& manifest);

}  // namespace zeb
