// The choice of how the views render, made once at start-up (web_rendering.h).

#include <cstdlib>

#include "platform/linux/web/gpu_probe.h"
#include "platform/linux/web/paint_self_check.h"
#include "platform/linux/web/web_rendering.h"
#include "platform/linux/web/web_state.h"

namespace zeb::gtk {

namespace {

std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// Set before the web process starts, which inherits it. The pages' scripts do little per frame
// (the canvas does the drawing), and the compilers' code and data cost the web process about
// 8 MiB: in software the scripts are interpreted. Composited on a software GL, the pages are
// short of CPU, and the compiled scripts keep them a little ahead.
void paint_in_software() {
    g_setenv("JSC_useJIT", "0", FALSE);
    webkit_settings_set_hardware_acceleration_policy(web_state().settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

void composite(const std::string& why) {
    webkit_settings_set_hardware_acceleration_policy(web_state().settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
    log_line("rendering: composited (" + why + ")");
}

// Software painting is given up once views may already paint so: they are made anew, composited.
void give_up_software(const std::string& why) {
    auto& s = web_state();
    if (!s.software) return;
    s.software = false;
    composite(why);
    s.remake_views();
}

// The fix met a backing store it does not know: from then on the views composite.
void on_fix_fault(const std::string& why) {
    give_up_software(why);
}

}  // namespace

std::optional<std::string> start_rendering(const EngineHost& host) {
    auto& s = web_state();
    RenderingChoice choice = choose_rendering(environment("ZEB_GPU"), find_gpu);
    if (choice.rendering == Rendering::compositing) {
        composite(choice.why);
        return std::nullopt;
    }
    if (auto why =
            software_painting_unfixable(webkit_get_major_version(), webkit_get_minor_version())) {
        composite(*why + "; " + choice.why);
        return std::nullopt;
    }
    s.software = true;
    s.remake_views = host.remake_views;
    // Views made before the check has ended paint in software from the start: the engine does
    // not reliably take up software painting in a view that was composited, and a view that
    // began composited keeps its compositor and GL context. Should the check fail, they are
    // made anew.
    paint_in_software();
    // For the tests only: "off" paints without the fix, and the check decides; "unchecked"
    // paints without the fix and without the check, as the engine alone would.
    std::optional<std::string> test_fix = environment("ZEB_TEST_PAINT_FIX");
    if (test_fix == "unchecked") {
        log_line("rendering: painted in software (" + choice.why +
                 "; without the fix and its check, for a test)");
        return std::nullopt;
    }
    if (test_fix != "off") host.start_backing_store_fix(on_fix_fault, store_update_starts);
    return choice.why;
}

void check_rendering(const std::string& why) {
    check_software_painting(web_state().process_anchor, [why](const auto& failure) {
        if (failure) {
            give_up_software(*failure + "; " + why);
        } else {
            log_line("rendering: painted in software (" + why + "; its check passed)");
        }
    });
}

}  // namespace zeb::gtk
