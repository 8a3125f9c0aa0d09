// Runs the integration tests on a thread of their own while the shell's event loop runs on the
// main thread, as in the program. The tests therefore call the shell from off the loop thread.

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

#include "linux_gui/gui_test_support.h"
#include "platform/shell.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (auto failure = zeb::shell_build(zeb::gui_test::test_config())) {
        std::fprintf(stderr, "cannot build the shell: %s\n", failure->c_str());
        return 1;
    }
    zeb::shell_set_command_handler(zeb::gui_test::handle_command);
    auto code = zeb::shell_run([]() -> zeb::Failure {
        std::thread([] { zeb::shell_exit(RUN_ALL_TESTS()); }).detach();
        return std::nullopt;
    });
    return code ? *code.value : 1;
}
