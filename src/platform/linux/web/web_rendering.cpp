/*
 * Decisions without engine calls or kept state: compositing or software from a setting and a probe
 * handed in, and tests of a GL renderer's name and an engine version.
 */
#include "platform/linux/web/web_rendering.h"

namespace zeb::gtk {

RenderingChoice choose_rendering(const std::optional<std::string>& zeb_gpu,
                                 const std::function<GpuFinding()>& probe) {
    // The match is exact: unset, "auto" and even "ON" all go on to the probe.
    if (zeb_gpu == "on") return {Rendering::compositing, "ZEB_GPU=on"};
    if (zeb_gpu == "off") return {Rendering::software, "ZEB_GPU=off"};
    GpuFinding gpu = probe();
    return {gpu.hardware ? Rendering::compositing : Rendering::software,
            "ZEB_GPU=auto, " + gpu.what};
}

bool is_software_renderer(const std::string& gl_renderer) {
    for (const char* name :
         {"llvmpipe", "softpipe", "swrast", "Software Rasterizer", "SwiftShader"}) {
        // Found anywhere in the name, case-sensitively, so "llvmpipe (LLVM 15)" counts.
        if (gl_renderer.find(name) != std::string::npos) return true;
    }
    return false;
}

std::optional<std::string> software_painting_unfixable(unsigned major, unsigned minor) {
    if (major == 2 && (minor == 50 || minor == 52)) return std::nullopt;
    return "WebKitGTK " + std::to_string(major) + "." + std::to_string(minor) +
           " is not a version whose software painting the program knows (2.50, 2.52)";
}

}  // namespace zeb::gtk
