// The user's choice between accelerated and software rendering of the web views.

#include <gtest/gtest.h>

#include "platform/linux/web/web_rendering.h"

namespace zeb::gui_test {
namespace {

using gtk::GpuUse;

TEST(WebRendering, ZebGpuChoosesTheRendering) {
    const std::pair<std::optional<std::string>, GpuUse> cases[] = {
        {std::nullopt, GpuUse::engine_default},
        {"auto", GpuUse::engine_default},
        {"on", GpuUse::always},
        {"off", GpuUse::never},
        {"", GpuUse::engine_default},  // anything else counts as auto
        {"OFF", GpuUse::engine_default},
        {"yes", GpuUse::engine_default},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(gtk::choose_gpu_use(value), expected) << value.value_or("(unset)");
    }
}

}  // namespace
}  // namespace zeb::gui_test
