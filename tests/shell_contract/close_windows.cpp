#include "platform/windows/loop_tasks.h"
#include "platform/windows/shell_window.h"
#include "shell_contract/shell_contract.h"

namespace zeb::contract {

// The close button's message; the system's own answer to it destroys the window.
void close_as_the_user_does(const std::string& label) {
    loop::post_to_loop([label] {
        if (ShellWindow* w = find_window(label)) PostMessageW(w->hwnd, WM_CLOSE, 0, 0);
    });
}

}  // namespace zeb::contract
