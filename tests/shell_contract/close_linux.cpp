#include "platform/common/loop_tasks.h"
#include "platform/linux/shell_state.h"
#include "shell_contract/shell_contract.h"

namespace zeb::contract {

// A window manager's close button sends the window a delete event; GTK's own answer to it
// destroys the window.
void close_as_the_user_does(const std::string& label) {
    loop::post_to_loop([label] {
        if (ShellWindow* w = find_window(label)) gtk_window_close(w->window);
    });
}

}  // namespace zeb::contract
