#pragma once

// What each shell's tests give the contract suite of platform/shell.h (shell_contract_test.cpp):
// the one thing the seam has no call for.

#include <string>

namespace zeb::contract {

// Closes the shell's window with the label as the user does with its close button, from any
// thread; returns at once.
void close_as_the_user_does(const std::string& label);

}  // namespace zeb::contract
