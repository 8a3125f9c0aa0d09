#pragma once

// Whether the machine has a hardware GPU for the web engine to composite with.

#include "platform/linux/web/web_rendering.h"

namespace zeb::gtk {

// No render node in /dev/dri means no GPU; with one, the GL renderer that Mesa picks for it says
// whether it is hardware or a software rasteriser such as llvmpipe.
GpuFinding find_gpu();

}  // namespace zeb::gtk
