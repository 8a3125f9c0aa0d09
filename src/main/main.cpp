/*
 * Passes make_host_hooks on uncalled, so run_program decides by mode whether hooks are made at
 * all.
 */
#include <iostream>
#include <string>
#include <vector>

#include "host/host_entry.h"
#include "main/applications.h"
#include "main/shell_config.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return zeb::run_program(args, zeb::shell_config(zeb::ui_pages()), zeb::make_host_hooks,
                            std::cout, std::cerr);
}
