#include "platform/linux/web/web_rendering.h"

#include <cstdlib>

namespace zeb::gtk {

GpuUse choose_gpu_use(const std::optional<std::string>& zeb_gpu) {
    if (zeb_gpu == "on") return GpuUse::always;
    if (zeb_gpu == "off") return GpuUse::never;
    return GpuUse::engine_default;
}

GpuUse gpu_use() {
    static const GpuUse use = [] {
        const char* value = std::getenv("ZEB_GPU");
        return choose_gpu_use(value ? std::optional<std::string>(value) : std::nullopt);
    }();
    return use;
}

}  // namespace zeb::gtk
