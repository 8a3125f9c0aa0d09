/*
 * Adds and removes a browser's native messaging entry for a host, below the user's configuration
 * folder. Both operations get the location from entry_path, which accepts only the browsers in the
 * folder table, and both hand back its error before touching the disk.
 */
#include <cerrno>
#include <map>
#include <string>
#include <system_error>

#include "platform/browser_registration.h"
#include "platform/linux/xdg_dirs.h"
#include "platform/system.h"

namespace zeb {

namespace {

// Each browser's folder below the user's configuration folder.
const std::map<std::string, std::string>& browser_folders() {
    static const std::map<std::string, std::string> folders = {
        {"Chrome", "google-chrome"},
        {"Edge", "microsoft-edge"},
        {"Chromium", "chromium"},
    };
    return folders;
}

// ~/.config/<browser>/NativeMessagingHosts/<host_name>.json
Expected<std::filesystem::path> entry_path(const Browser& browser, const std::string& host_name) {
    // The name must match a key exactly, case included: "Edge" leads to microsoft-edge, while
    // "edge" is refused as unknown.
    auto folder = browser_folders().find(browser.name);
    if (folder == browser_folders().end()) {
        return Expected<std::filesystem::path>::fail("unknown browser " + browser.name);
    }
    auto config = xdg::base_dir("XDG_CONFIG_HOME", ".config");
    if (!config) return config;
    return Expected<std::filesystem::path>::ok(*config.value / folder->second /
                                               "NativeMessagingHosts" / (host_name + ".json"));
}

}  // namespace

// The entry is a symbolic link to the manifest, so the manifest stays in one place.
Failure browser_register_host(const Browser& browser, const std::string& host_name,
                              const std::filesystem::path& manifest) {
    auto entry = entry_path(browser, host_name);
    if (!entry) return entry.error;
    if (auto failure = system_create_dirs(entry.value->parent_path())) return failure;

    std::error_code error;
    // create_symlink fails if the name is taken, so an old entry goes first. remove takes away a
    // link itself, not its target, and a missing entry is no error, so a first registration passes
    // too.
    std::filesystem::remove(*entry.value, error);
    if (!error) std::filesystem::create_symlink(manifest, *entry.value, error);
    if (error) return system_error_text(error.value());
    return std::nullopt;
}

// Nothing is remembered from registering: the path is worked out again, so it needs the same
// browser name, host name and configuration folder to find the entry.
Failure browser_unregister_host(const Browser& browser, const std::string& host_name) {
    auto entry = entry_path(browser, host_name);
    if (!entry) return entry.error;
    return system_remove_file(*entry.value);
}

}  // namespace zeb
