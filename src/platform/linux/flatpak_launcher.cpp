/*
 * Builds the launcher script and recognises one by its opening lines alone, so a changed kHeader
 * no longer matches launchers written before.
 */
#include "platform/linux/flatpak_launcher.h"

namespace zeb {

namespace {

constexpr const char* kHeader =
    "#!/bin/sh\n"
    "# Quorvel Overlay: the browser runs in a Flatpak sandbox; this starts the program outside.\n";

// The text in single quotes, which the shell takes literally.
std::string shell_quoted(const std::string& text) {
    std::string out = "'";
    // A quote closes the string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace

std::string flatpak_launcher_text(const std::string& program) {
    return std::string(kHeader) + "exec flatpak-spawn --host " + shell_quoted(program) +
           " \"$@\"\n";
}

bool is_flatpak_launcher(const std::string& text) {
    return text.starts_with(kHeader);
}

}  // namespace zeb
