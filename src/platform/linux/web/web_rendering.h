#pragma once

// How the web views render. The web engine's own choice (its accelerated compositing) is the
// default. Software painting ("off") reaches the screen several times sooner where there is no
// GPU, but WebKitGTK 2.50 then paints each update of a transparent page over its previous frame
// in the web process without clearing it first, so pixels that turn transparent or translucent,
// like the end of a fade, stay on the screen; only a new view size gives it clean buffers. So it
// is only taken when the user asks for it.

#include <optional>
#include <string>

namespace zeb::gtk {

enum class GpuUse {
    engine_default,  // the web engine decides
    always,          // accelerated compositing always
    never,           // software painting
};

// The decision from the user's ZEB_GPU: "on", "off", or "auto" (absent or anything else).
GpuUse choose_gpu_use(const std::optional<std::string>& zeb_gpu);
// The decision for this process, from its environment; made once.
GpuUse gpu_use();

}  // namespace zeb::gtk
