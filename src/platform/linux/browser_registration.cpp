/*
 * Makes, finds and removes the files that lead a browser to a native messaging host. An ordinary
 * browser gets a link to the one shared manifest; a sandboxed one gets a manifest of its own with
 * a launcher script beside it. Registering, finding and unregistering build their paths with the
 * same helpers, so they agree on where an entry lies, and nothing is remembered between calls
 * except what is on disk. Unregistering therefore compares what it finds there with what
 * registering would have made.
 */
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/browser_registration.h"
#include "platform/linux/flatpak_launcher.h"
#include "platform/linux/machine_places.h"
#include "platform/system.h"

namespace zeb {

namespace {

// A browser whose place is unknown (see Browser::unset_variable) has no entry to make or remove.
constexpr const char* kNoPlace = "the browser's folder is unknown";

// The suffix is appended to the string because host names contain dots: "a.b" gives "a.b.json",
// where replacing the extension would give "a.json".
std::filesystem::path entry_file(const Browser& browser, const std::string& host_name) {
    return std::filesystem::path(browser.where) / (host_name + ".json");
}

// The launcher lies beside the browser's manifest, inside the sandbox's own folder, which the
// sandboxed browser can read.
std::filesystem::path launcher_file(const Browser& browser, const std::string& host_name) {
    return std::filesystem::path(browser.where) / (host_name + ".sh");
}

// symlink_status does not follow links, so a link gives nothing, even one to a file with the
// expected text, and so does a missing file. A regular file that cannot be opened gives an empty
// text.
std::optional<std::string> read_text(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(file, error))) {
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Whatever stood there before (an older link, a copy) is replaced.
Failure link_to_manifest(const std::filesystem::path& entry,
                         const std::filesystem::path& manifest) {
    std::error_code error;
    // create_symlink fails on a name that exists, so the old entry goes first. Removing a missing
    // entry is no error, and removing a link leaves its target alone.
    std::filesystem::remove(entry, error);
    if (!error) std::filesystem::create_symlink(manifest, entry, error);
    if (error) return system_error_text(error.value());
    return std::nullopt;
}

// A sandboxed browser sees neither the manifest nor the program: it gets a manifest of its own
// naming the launcher, which starts the program outside.
Failure write_sandboxed_entry(const Browser& browser, const HostManifest& manifest,
                              const std::string& program) {
    const auto launcher = launcher_file(browser, manifest.host_name);
    // The launcher is written and made executable before the manifest that names it, so a failure
    // on the way does not leave a new manifest pointing at a launcher that cannot run.
    if (auto failure = system_write_file(launcher, flatpak_launcher_text(program))) return failure;
    std::error_code error;
    // The execute bits are added to those the file has: 0644 becomes 0755.
    std::filesystem::permissions(launcher,
                                 std::filesystem::perms::owner_exec |
                                     std::filesystem::perms::group_exec |
                                     std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add, error);
    if (error) return system_error_text(error.value());
    return system_write_file(entry_file(browser, manifest.host_name),
                             manifest.text_naming(launcher.string()));
}

}  // namespace

std::vector<Browser> machine_places() {
    return {
        Browser{.name = "Chrome", .where = "/etc/opt/chrome/native-messaging-hosts"},
        Browser{.name = "Edge", .where = "/etc/opt/edge/native-messaging-hosts"},
        Browser{.name = "Chromium", .where = "/etc/chromium/native-messaging-hosts"},
    };
}

std::optional<FoundRegistration> browser_find_host(Scope scope, const HostManifest& manifest) {
    std::optional<FoundRegistration> found;
    for (const auto& browser : scope == Scope::user ? browser_places() : machine_places()) {
        if (browser.where.empty()) continue;
        const auto entry = entry_file(browser, manifest.host_name);
        std::error_code error;
        // The status of the entry itself is asked for, so a link whose manifest is gone still
        // counts as a registration.
        if (!std::filesystem::exists(std::filesystem::symlink_status(entry, error))) continue;
        // The first entry found supplies the manifest's path, in the order of the list; later ones
        // add just their browser's name. A link gives its target as stored, a plain file gives its
        // own path.
        if (!found) {
            const bool link = std::filesystem::is_symlink(entry, error);
            found = FoundRegistration{
                .manifest = link ? std::filesystem::read_symlink(entry, error) : entry,
                .browsers = {}};
        }
        found->browsers.push_back(browser.name);
    }
    return found;
}

Failure browser_register_host(const Browser& browser, const HostManifest& manifest,
                              const std::string& program) {
    if (browser.where.empty()) return kNoPlace;
    if (auto failure = system_create_dirs(browser.where)) return failure;
    if (!browser.sandbox.empty()) return write_sandboxed_entry(browser, manifest, program);
    return link_to_manifest(entry_file(browser, manifest.host_name), manifest.file);
}

// Only what this program made goes: a link to its manifest, a sandbox's manifest naming its
// launcher, and that launcher.
Failure browser_unregister_host(const Browser& browser, const HostManifest& manifest) {
    if (browser.where.empty()) return kNoPlace;
    const auto entry = entry_file(browser, manifest.host_name);
    if (browser.sandbox.empty()) {
        std::error_code error;
        // read_symlink answers with an empty path when it fails, which would equal an empty
        // manifest.file; hence that is refused before the comparison.
        if (!std::filesystem::is_symlink(entry, error) || manifest.file.empty() ||
            std::filesystem::read_symlink(entry, error) != manifest.file) {
            return "not ours: " + entry.string();
        }
        return system_remove_file(entry);
    }
    const auto launcher = launcher_file(browser, manifest.host_name);
    Failure failure;
    // The text must match exactly what registering writes for this launcher path. A missing or
    // altered entry, or a link, compares unequal and stays, without a failure.
    if (read_text(entry) == manifest.text_naming(launcher.string())) {
        failure = system_remove_file(entry);
    }
    // The launcher is judged by its own text, apart from the manifest, so it can go even when the
    // manifest stayed. If both removals fail, the launcher's failure is the one returned.
    auto launcher_text = read_text(launcher);
    if (launcher_text && is_flatpak_launcher(*launcher_text)) {
        if (auto removed = system_remove_file(launcher)) failure = removed;
    }
    return failure;
}

}  // namespace zeb
