#pragma once

// How the web views render: painted in software or with the web engine's accelerated
// compositing. Without a GPU, compositing means the engine renders every frame with a software
// GL and reads it back, and a stroke takes about a tenth of a second to reach the screen; painting
// in software takes a fiftieth. So software painting is taken where there is no hardware GPU, as
// long as it can be made correct: WebKitGTK 2.50 and 2.52 blend each update over the old picture
// (fixed on the 2.52 branch and in 2.54), which the program undoes (backing_store_fix.h); 2.54
// paints in software with a new renderer that loses content on transparent views. ZEB_GPU=on or
// off forces one or the other.

#include <functional>
#include <optional>
#include <string>

namespace zeb::gtk {

enum class Rendering {
    compositing,  // the web engine's accelerated compositing
    software,     // painted in software
};

struct RenderingChoice {
    Rendering rendering;
    std::string why;
};

// What the machine has to render with: a hardware GPU or not, and what was found.
struct GpuFinding {
    bool hardware = false;
    std::string what;  // "no render node in /dev/dri", "the GL renderer is llvmpipe (…)"
};

// The choice from the user's ZEB_GPU ("on", "off", else "auto"); the machine is probed only for
// "auto".
RenderingChoice choose_rendering(const std::optional<std::string>& zeb_gpu,
                                 const std::function<GpuFinding()>& probe);
// True for the GL renderer names of software rasterisers.
bool is_software_renderer(const std::string& gl_renderer);
// Why the engine's software painting cannot be made correct in this version; none when the
// program's fix knows the version.
std::optional<std::string> software_painting_unfixable(unsigned major, unsigned minor);

}  // namespace zeb::gtk
