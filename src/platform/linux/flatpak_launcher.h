#pragma once

// The launcher a browser in a Flatpak sandbox starts instead of the program: it runs the
// program on the host, outside the sandbox, through flatpak-spawn.

#include <string>

namespace zeb {

// A shell script that execs the program on the host with the browser's arguments; standard
// input and output pass through unchanged.
std::string flatpak_launcher_text(const std::string& program);
// True for a file this program wrote as a launcher, whatever program it names.
bool is_flatpak_launcher(const std::string& text);

}  // namespace zeb
