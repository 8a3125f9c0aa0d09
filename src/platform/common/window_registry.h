#pragma once

// The windows of a shell by their labels, kept alike by both shells: each shell's own record of
// a window under its label, for the loop thread, and the set of labels for every thread, so that
// asking whether a window exists never waits for the loop.

#include <memory>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/shell.h"

namespace zeb {

// A window of the shell with its web view, as the shell records it; each shell defines it.
struct ShellWindow;

// The window with the label, on the loop thread; null when there is none.
ShellWindow* find_window(const std::string& label);
// The labels of the windows kept, on the loop thread.
std::vector<std::string> window_labels();

// Why a window with the options cannot be made, on the loop thread: its label is taken, or its
// owner is not there; none when it can.
Failure check_new_window(const WindowOptions& options);
// Keeps the record of a window being made, on the loop thread: find_window has it from now on.
// The record is shared so that the registry can free it without knowing its type.
void keep_window(const std::string& label, std::shared_ptr<ShellWindow> record);
// The window is made: every thread knows its label from now on.
void announce_window(const std::string& label);
// True on any thread from the window's announcement until it is forgotten.
bool window_known(const std::string& label);
// Drops the window's label and then its record, on the loop thread.
void forget_window(const std::string& label);

}  // namespace zeb
