// The choice between software painting and the web engine's accelerated compositing.

#include <gtest/gtest.h>

#include "platform/linux/web/web_rendering.h"

namespace zeb::gui_test {
namespace {

using gtk::GpuFinding;
using gtk::Rendering;

// Each row pairs a setting and a probe result with the rendering, the reason text and whether the
// probe ran at all.
TEST(WebRendering, ZebGpuChoosesTheRendering) {
    const GpuFinding none{false, "no render node in /dev/dri"};
    const GpuFinding llvmpipe{false, "the GL renderer is llvmpipe (LLVM 15.0.6, 256 bits)"};
    const GpuFinding intel{true, "the GL renderer is Mesa Intel(R) UHD Graphics 620"};
    struct Case {
        std::optional<std::string> zeb_gpu;
        GpuFinding gpu;
        Rendering expected;
        std::string why;
        // An explicit "on" or "off" must decide without probing, so the GPU finding in those rows
        // is there to be overruled: "off" with the Intel finding still gives software.
        bool probed;
    };
    const Case cases[] = {
        {std::nullopt, none, Rendering::software, "ZEB_GPU=auto, no render node in /dev/dri", true},
        {"auto", llvmpipe, Rendering::software,
         "ZEB_GPU=auto, the GL renderer is llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {std::nullopt, intel, Rendering::compositing,
         "ZEB_GPU=auto, the GL renderer is Mesa Intel(R) UHD Graphics 620", true},
        {"on", none, Rendering::compositing, "ZEB_GPU=on", false},
        {"off", intel, Rendering::software, "ZEB_GPU=off", false},
        {"OFF", intel, Rendering::compositing,  // anything else counts as auto
         "ZEB_GPU=auto, the GL renderer is Mesa Intel(R) UHD Graphics 620", true},
    };
    for (const Case& c : cases) {
        bool probed = false;
        // The probe is passed as a callback so that it costs nothing when unused; the flag records
        // whether it was called.
        auto choice = gtk::choose_rendering(c.zeb_gpu, [&] {
            probed = true;
            return c.gpu;
        });
        EXPECT_EQ(choice.rendering, c.expected) << c.zeb_gpu.value_or("(unset)");
        EXPECT_EQ(choice.why, c.why);
        EXPECT_EQ(probed, c.probed) << c.zeb_gpu.value_or("(unset)");
    }
}

// The name "LLVM" alone proves nothing: the Radeon string contains it and is still hardware. virgl
// counts as a GPU too.
TEST(WebRendering, SoftwareRasterisersAreNoGpu) {
    const std::pair<const char*, bool> cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Google SwiftShader", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", false},
        {"virgl (Mesa Intel(R) UHD Graphics 620)", false},
    };
    for (const auto& [renderer, software] : cases) {
        EXPECT_EQ(gtk::is_software_renderer(renderer), software) << renderer;
    }
}

TEST(WebRendering, OnlyKnownEngineVersionsPaintInSoftware) {
    // The accepted versions are a set, not a range: 2.51 lies between two accepted ones and is
    // refused.
    const std::tuple<unsigned, unsigned, bool> cases[] = {
        {2, 50, true},  {2, 52, true},  {2, 46, false}, {2, 48, false},
        {2, 51, false}, {2, 54, false}, {3, 0, false},
    };
    for (const auto& [major, minor, fixable] : cases) {
        // The function returns the reason for refusing, so an empty result means that software
        // painting is possible.
        EXPECT_EQ(!gtk::software_painting_unfixable(major, minor).has_value(), fixable)
            << major << "." << minor;
    }
    // Dereferencing needs a refused version; 2.54 is one, as the table has just shown.
    EXPECT_EQ(*gtk::software_painting_unfixable(2, 54),
              "WebKitGTK 2.54 is not a version whose software painting the program knows (2.50, "
              "2.52)");
}

}  // namespace
}  // namespace zeb::gui_test
