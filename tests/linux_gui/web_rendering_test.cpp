// The choice between accelerated and software rendering of the web views: by the machine's GPU,
// overridden by the user.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/linux/web_rendering.h"

namespace zeb::gui_test {
namespace {

using gtk::GpuUse;

TEST(WebRendering, ZebGpuOverridesTheMachinesChoice) {
    struct Case {
        std::optional<std::string> zeb_gpu;
        bool render_node;
        GpuUse expected;
    };
    const Case cases[] = {
        {std::nullopt, true, GpuUse::engine_default},
        {std::nullopt, false, GpuUse::cpu_canvas},
        {"auto", true, GpuUse::engine_default},
        {"auto", false, GpuUse::cpu_canvas},
        {"on", true, GpuUse::always},
        {"on", false, GpuUse::always},
        {"off", true, GpuUse::never},
        {"off", false, GpuUse::never},
        // Anything else counts as auto.
        {"", false, GpuUse::cpu_canvas},
        {"OFF", true, GpuUse::engine_default},
        {"yes", false, GpuUse::cpu_canvas},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(gtk::choose_gpu_use(c.zeb_gpu, c.render_node), c.expected)
            << c.zeb_gpu.value_or("(unset)") << (c.render_node ? " with" : " without")
            << " a render node";
    }
}

TEST(WebRendering, OnlyARenderNodeCountsAsAGpu) {
    const auto dri =
        std::filesystem::temp_directory_path() /
        ("zeb-dri-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::remove_all(dri);
    EXPECT_FALSE(gtk::has_render_node(dri)) << "no folder at all";
    std::filesystem::create_directories(dri / "by-path");
    std::ofstream(dri / "card0").put('\n');
    EXPECT_FALSE(gtk::has_render_node(dri)) << "a display device alone";
    std::ofstream(dri / "renderD128").put('\n');
    EXPECT_TRUE(gtk::has_render_node(dri));
    std::filesystem::remove_all(dri);
}

}  // namespace
}  // namespace zeb::gui_test
