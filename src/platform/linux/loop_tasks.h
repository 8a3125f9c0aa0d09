#pragma once

// The loop tasks (platform/common/loop_tasks.h) on the GTK loop, which runs them from an idle
// source. GTK is single-threaded: every shell operation runs there.

#include "platform/common/loop_tasks.h"

namespace zeb::gtk {

// The shell's code names them as its own.
using namespace loop;

}  // namespace zeb::gtk
