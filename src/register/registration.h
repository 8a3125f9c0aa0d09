#pragma once

// Registration as a native-messaging host of the current user's browsers.

#include <array>
#include <filesystem>
#include <string>

#include "platform/browser_registration.h"
#include "platform/failure.h"
#include "register/status_record.h"

namespace zeb {

// The name under which the extension reaches this program.
inline constexpr const char* HOST_NAME = "cz.quorvel.zeb_overlay";
// The companion extensions allowed to start the host, in this order.
inline constexpr std::array<const char*, 2> EXTENSION_IDS = {
    "gkfjdolhpameibcnkojhgdcplbfameni",
    "lmbgpdhkoacjefnidpagnhmkbjclfeoh",
};

// The running program's path as the manifest names it, or why it cannot.
Expected<std::string> executable_path_text();
// Writes <HOST_NAME>.json beside the program, naming it: the manifest an installer points every
// user's browsers at.
Failure write_manifest_beside_program();
// What a failure says of an environment variable that is not set: "HOME není nastaveno".
std::string unset_text(const std::string& variable);
// <user data>/ZEBOverlay/<HOST_NAME>.json, or the text of what is not set.
Expected<std::filesystem::path> manifest_path();
// The manifest that names the executable and allows the two extensions.
std::string manifest_text(const std::string& executable);
// The manifest as the browsers' entries point at it; file empty when its folder is unknown.
HostManifest host_manifest(const std::filesystem::path& file);

// Writes the manifest and points every browser at it. Never fails: a failure is the record.
StatusRecord register_host();
// Removes the browsers' entries and the manifest, ignoring every failure.
StatusRecord unregister_host();

}  // namespace zeb
