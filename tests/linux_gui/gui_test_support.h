#pragma once

// What the integration tests of the Linux platform share: a tiny page server, a recorder of the
// page commands, waiting with a deadline, and a private X11 connection to look at windows the
// way another client would.

#include <X11/Xlib.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/desktop.h"
#include "platform/shell.h"

namespace zeb::gui_test {

// The shell configuration of the tests: pages "page.html", "csp.html" and the script "page.js";
// the lines of the program's log are recorded as commands "log" with the line as arguments.
ShellConfig test_config();
// Hands the host's own commands ("cmd_…") to the host with a state of the tests, answers "echo"
// with its arguments, rejects "fail" with "refused: " + args.why, and records every other
// command with its window label.
CommandReply handle_command(const std::string& label, const std::string& command,
                            const std::string& args_json);
// What the host's commands have written to the extension so far.
std::string host_output();

struct Recorded {
    std::string label;
    std::string command;
    nlohmann::json args;
    bool on_loop_thread = false;
};
void record(Recorded entry);
std::vector<Recorded> recorded();
// Waits until the recorder holds an entry that matches; none after the deadline.
std::optional<Recorded> wait_for_record(const std::function<bool(const Recorded&)>& match);
// Waits until the condition holds; false after the deadline.
bool eventually(const std::function<bool()>& condition);

// Options of a test window showing the page, reporting its loads to the recorder; otherwise as
// `base` has them (a plain window by default).
WindowOptions test_window(const std::string& label, const std::string& page = "page.html",
                          WindowOptions base = {});
// Creates the window and waits for its page's "loaded" command.
Recorded open_loaded(const WindowOptions& options);

// Runs f on the event-loop thread and waits for it.
void on_loop(const std::function<void()>& f);

// A connection of the test's own to the X server.
Display* x_display();
// The X11 id of the shell's window with the label; 0 when there is none.
Window x_window(const std::string& label);
bool x_viewable(Window window);
// The window manager's frame around a client window, read from the frame window itself.
ScreenRect x_frame_of(Window client);

}  // namespace zeb::gui_test
