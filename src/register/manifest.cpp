/*
 * Builds the native-messaging manifest through which browsers find and start the program, and
 * decides where it lies. The program's path comes from executable_path_text, and manifest_text
 * sets it into the JSON. A path that cannot be had travels back as an error before anything is
 * written.
 */
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/system.h"
#include "register/path_text.h"
#include "register/registration.h"

namespace zeb {

namespace {

// A JSON string: quotes, backslashes and control characters escaped, UTF-8 and the slash kept.
std::string json_string(const std::string& text) {
    // The replace handler turns invalid bytes into U+FFFD, where the default one would throw.
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

Expected<std::string> executable_path_text() {
    auto raw = system_executable_path();
    if (!raw) return raw;
    // A manifest can only name the program in UTF-8: a path with other bytes, written with
    // replacement characters, would point nowhere and the browser would fail to start us.
    if (!is_utf8(*raw.value)) {
        return Expected<std::string>::fail("cesta k programu není platné UTF-8");
    }
    // Dropping the long-path prefix makes \\?\C:\a.exe read C:\a.exe.
    return Expected<std::string>::ok(path_text(*raw.value));
}

Failure write_manifest_beside_program() {
    auto executable = executable_path_text();
    if (!executable) return executable.error;
    const std::string& text = *executable.value;
    // The u8string makes the path take these bytes as UTF-8; a plain string would be read in the
    // platform's narrow encoding.
    const auto program = std::filesystem::path(std::u8string(text.begin(), text.end()));
    const auto file = program.parent_path() / (std::string(HOST_NAME) + ".json");
    return system_write_file(file, manifest_text(*executable.value));
}

std::string unset_text(const std::string& variable) {
    return variable + " není nastaveno";
}

Expected<std::filesystem::path> manifest_path() {
    auto data_dir = system_user_data_dir();
    if (!data_dir) return Expected<std::filesystem::path>::fail(unset_text(data_dir.error));
    return Expected<std::filesystem::path>::ok(*data_dir.value / "ZEBOverlay" /
                                               (std::string(HOST_NAME) + ".json"));
}

HostManifest host_manifest(const std::filesystem::path& file) {
    // text_naming gets the function itself, not its text, so the manifest can be written for an
    // executable chosen later.
    return HostManifest{.host_name = HOST_NAME, .file = file, .text_naming = manifest_text};
}

std::string manifest_text(const std::string& executable) {
    auto origin = [](const char* id) {
        return json_string("chrome-extension://" + std::string(id) + "/");
    };
    // Written out by hand to fix the order and layout. Commas are part of the lines, and both
    // extension ids are indexed by hand, so a third id needs its own line here.
    const std::vector<std::string> lines = {
        "{",
        "  \"allowed_origins\": [",
        "    " + origin(EXTENSION_IDS[0]) + ",",
        "    " + origin(EXTENSION_IDS[1]),
        "  ],",
        "  \"description\": " + json_string("Quorvel overlay") + ",",
        "  \"name\": " + json_string(HOST_NAME) + ",",
        "  \"path\": " + json_string(executable) + ",",
        "  \"type\": " + json_string("stdio"),
        "}",
    };
    std::string text;
    // The newline goes before each line but the first, so the text ends at the closing brace.
    for (const auto& line : lines) text += (text.empty() ? "" : "\n") + line;
    return text;
}

}  // namespace zeb
