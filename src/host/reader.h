#pragma once

// The reader thread: the extension's messages in, one at a time.

#include <cstdio>

#include "host/host_state.h"

namespace zeb {

// Sends hello, then reads frames from `in` and dispatches each, until the input ends, fails or
// announces a body that is too large; then asks the shell to exit with code 0 and returns. `in`
// is used by this call alone.
void run_reader(const HostState& state, std::FILE* in);

}  // namespace zeb
