#include <iostream>
#include <string>
#include <vector>

#include "host/host_entry.h"
#include "main/applications.h"
#include "main/shell_config.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const zeb::HostHooks hooks{zeb::host_start, zeb::on_shortcut, zeb::handle_page_command};
    return zeb::run_program(args, zeb::shell_config(zeb::ui_pages()), hooks, std::cerr);
}
