#include <array>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/browser_registration.h"
#include "platform/linux/xdg_dirs.h"

namespace zeb {

namespace {

// A browser's profile folder below the configuration folder. Chrome and Chromium let
// CHROME_CONFIG_HOME stand in for the configuration folder.
struct Profile {
    const char* name;
    const char* folder;
    bool always;  // registered for even when not installed
    bool chrome_config_home;
};

// The three of every machine first, in their listing order, then the others when found.
constexpr std::array<Profile, 14> kProfiles = {{
    {"Chrome", "google-chrome", true, true},
    {"Edge", "microsoft-edge", true, false},
    {"Chromium", "chromium", true, true},
    {"Chrome Beta", "google-chrome-beta", false, true},
    {"Chrome Unstable", "google-chrome-unstable", false, true},
    {"Chrome Canary", "google-chrome-canary", false, true},
    {"Edge Beta", "microsoft-edge-beta", false, false},
    {"Edge Dev", "microsoft-edge-dev", false, false},
    {"Brave", "BraveSoftware/Brave-Browser", false, false},
    {"Brave Beta", "BraveSoftware/Brave-Browser-Beta", false, false},
    {"Brave Nightly", "BraveSoftware/Brave-Browser-Nightly", false, false},
    {"Vivaldi", "vivaldi", false, false},
    {"Vivaldi Snapshot", "vivaldi-snapshot", false, false},
    {"Opera", "opera", false, false},
}};

// Browsers from Flathub: the sandbox keeps the profile in ~/.var/app/<id>/config.
struct FlatpakApp {
    const char* name;
    const char* app_id;
    const char* folder;
};

constexpr std::array<FlatpakApp, 4> kFlatpakApps = {{
    {"Chrome (Flatpak)", "com.google.Chrome", "google-chrome"},
    {"Chromium (Flatpak)", "org.chromium.Chromium", "chromium"},
    {"Edge (Flatpak)", "com.microsoft.Edge", "microsoft-edge"},
    {"Brave (Flatpak)", "com.brave.Browser", "BraveSoftware/Brave-Browser"},
}};

bool is_folder(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

// Also a link that points nowhere: the snap's commands are links to snap itself.
bool is_there(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

Expected<std::filesystem::path> config_dir(const Profile& profile) {
    if (profile.chrome_config_home) {
        const char* value = std::getenv("CHROME_CONFIG_HOME");
        if (value != nullptr && value[0] == '/') return Expected<std::filesystem::path>::ok(value);
    }
    return xdg::base_dir("XDG_CONFIG_HOME", ".config");
}

std::optional<std::filesystem::path> home_dir() {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') return std::nullopt;
    return std::filesystem::path(home);
}

// Each profile with its hosts folder; found_only keeps only those on this machine.
void add_profiles(std::vector<Browser>& out, bool found_only) {
    for (const auto& profile : kProfiles) {
        auto config = config_dir(profile);
        if (!config) {
            // Without a home the entry cannot be placed; registering then fails with the reason.
            if (profile.always) {
                out.push_back(Browser{.name = profile.name, .unset_variable = config.error});
            }
            continue;
        }
        const auto folder = *config.value / profile.folder;
        if (found_only && !profile.always && !is_folder(folder)) continue;
        out.push_back(Browser{.name = profile.name, .where = (folder / "NativeMessagingHosts")});
    }
}

void add_flatpak_apps(std::vector<Browser>& out, bool found_only) {
    auto home = home_dir();
    if (!home) return;
    for (const auto& app : kFlatpakApps) {
        const auto sandbox = *home / ".var/app" / app.app_id;
        if (found_only && !is_folder(sandbox)) continue;
        out.push_back(Browser{
            .name = app.name,
            .where = sandbox / "config" / app.folder / "NativeMessagingHosts",
            .sandbox = app.app_id,
            .obstacle = BrowserObstacle::flatpak_permission,
        });
    }
}

// Chromium from the snap cannot start a program outside its sandbox.
void add_snap_chromium(std::vector<Browser>& out) {
    auto home = home_dir();
    if (!is_there("/snap/bin/chromium") && !(home && is_folder(*home / "snap/chromium"))) return;
    out.push_back(Browser{.name = "Chromium (snap)", .obstacle = BrowserObstacle::snap_sandbox});
}

}  // namespace

std::vector<Browser> browser_targets() {
    std::vector<Browser> out;
    add_profiles(out, true);
    add_flatpak_apps(out, true);
    add_snap_chromium(out);
    return out;
}

std::vector<Browser> browser_places() {
    std::vector<Browser> out;
    add_profiles(out, false);
    add_flatpak_apps(out, false);
    return out;
}

}  // namespace zeb
