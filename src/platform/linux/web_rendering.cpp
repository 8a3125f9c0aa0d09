/*
 * Picks the rendering mode from an environment override and a scan of the device folder. gpu_use
 * gathers both inputs, lets choose_gpu_use decide without side effects, and keeps the answer, so
 * later changes to the environment have no effect.
 */
#include "platform/linux/web_rendering.h"

#include <cstdlib>
#include <system_error>

namespace zeb::gtk {

GpuUse choose_gpu_use(const std::optional<std::string>& zeb_gpu, bool has_render_node) {
    if (zeb_gpu == "on") return GpuUse::always;
    if (zeb_gpu == "off") return GpuUse::never;
    return has_render_node ? GpuUse::engine_default : GpuUse::cpu_canvas;
}

bool has_render_node(const std::filesystem::path& dri_folder) {
    std::error_code error;
    // The error-code overloads make a missing or unreadable folder answer false instead of
    // throwing.
    for (std::filesystem::directory_iterator it(dri_folder, error), end; !error && it != end;
         it.increment(error)) {
        if (it->path().filename().string().starts_with("renderD")) return true;
    }
    return false;
}

GpuUse gpu_use() {
    static const GpuUse use = [] {
        const char* value = std::getenv("ZEB_GPU");
        return choose_gpu_use(value ? std::optional<std::string>(value) : std::nullopt,
                              has_render_node("/dev/dri"));
    }();
    return use;
}

}  // namespace zeb::gtk
