#include "main/shell_config.h"

#include <cstdlib>

#include "host/log.h"
#include "main/page_server.h"
#include "product.h"

namespace zeb {

ShellConfig shell_config(const EmbeddedPages& pages) {
    ShellConfig config;
    config.identifier = APP_IDENTIFIER;
    config.product_name = kProductName;
    config.version = kProductVersion;
    config.serve = [&pages](const std::string& path) { return serve_page(pages, path); };
    config.log = write_log;
    // Developer tools only in a debug build, and only when asked for.
#ifndef NDEBUG
    config.developer_tools = std::getenv("ZEB_DEVTOOLS") != nullptr;
#endif
    return config;
}

}  // namespace zeb
