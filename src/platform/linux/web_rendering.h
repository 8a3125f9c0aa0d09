#pragma once

// How the web views render, chosen on what the machine has; the user's ZEB_GPU overrides it.
//
// With a GPU the web engine's own choice (accelerated compositing and canvas) is the fastest.
// Without one (Mesa's llvmpipe) that choice costs a full-screen canvas drawn and composited by
// an emulated GPU on every frame, about a hundred milliseconds at 1920x1080. Drawing the canvas
// on the CPU and compositing only the changed region brings it near the display's frame time.
// Software painting ("off") is still there on request, but WebKitGTK 2.50 paints each update
// over the previous frame without clearing it first, so a transparent view keeps pixels that
// turned transparent or translucent (the end of a fade, a clear); no setting of the view or the
// page avoids that, so it is never chosen by itself.

#include <filesystem>
#include <optional>
#include <string>

namespace zeb::gtk {

enum class GpuUse {
    engine_default,  // the web engine decides: accelerated, for a machine with a GPU
    cpu_canvas,      // accelerated compositing of the changed region, canvas drawn by the CPU
    always,          // accelerated compositing always
    never,           // software painting
};

// The decision from the user's ZEB_GPU: "on", "off", or "auto" (absent or anything else), which
// depends on whether the machine has a GPU render node.
GpuUse choose_gpu_use(const std::optional<std::string>& zeb_gpu, bool has_render_node);
// Whether the folder of DRM devices (/dev/dri) holds a render node ("renderD128"): a GPU that
// a process may render with.
bool has_render_node(const std::filesystem::path& dri_folder);
// The decision for this process, from its environment and /dev/dri; made once.
GpuUse gpu_use();

}  // namespace zeb::gtk
