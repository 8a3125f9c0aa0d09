#include "main/shell_config.h"

#include "main/page_server.h"

namespace zeb {

ShellConfig shell_config(const EmbeddedPages& pages) {
    ShellConfig config;
    config.identifier = APP_IDENTIFIER;
    config.product_name = PRODUCT_NAME;
    config.version = APP_VERSION;
    config.serve = [&pages](const std::string& path) { return serve_page(pages, path); };
    return config;
}

}  // namespace zeb
