/*
 * Opens a fixed-size 600 by 340 window on status.html, handing the status script over as its init
 * script and returning the shell's result.
 */
#include "register/status_window.h"

#include "platform/shell.h"
#include "product.h"

namespace zeb {

Failure open_status_window(const std::string& status_script) {
    WindowOptions options;
    options.label = "status";
    options.page = "status.html";
    options.title = kProductName;
    options.width = 600;
    options.height = 340;
    options.resizable = false;
    options.init_script = status_script;
    return shell_create_window(options);
}

}  // namespace zeb
