#pragma once

#include <optional>
#include <string>

#include "main/embedded_pages.h"
#include "platform/shell.h"

namespace zeb {

// Answers a request for an embedded page by its path. HTML pages get a fresh style nonce and
// the content-security policy; scripts are served as they are; unknown paths get none.
std::optional<ServedPage> serve_page(const EmbeddedPages& pages, const std::string& path);

}  // namespace zeb
