#pragma once

#include "main/embedded_pages.h"
#include "platform/shell.h"

namespace zeb {

inline constexpr const char* APP_IDENTIFIER = "cz.quorvel.zeb-overlay";

// The configuration both applications are built from, serving the given pages.
ShellConfig shell_config(const EmbeddedPages& pages);

}  // namespace zeb
