/*
 * Decides whether the web engine has real graphics hardware, going from a cheap test to a costly
 * one. find_gpu() looks for a render node first, and only if there is one does it create a
 * short-lived GL context to learn the renderer's name, which is_software_renderer() then judges.
 * Each finding carries a text saying what it rests on.
 */
#include "platform/linux/web/gpu_probe.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <glib.h>

#include <array>

namespace zeb::gtk {

namespace {

bool has_render_node() {
    GDir* dri = g_dir_open("/dev/dri", 0, nullptr);
    if (!dri) return false;
    bool found = false;
    while (const char* name = g_dir_read_name(dri))
        found = found || g_str_has_prefix(name, "renderD");
    g_dir_close(dri);
    return found;
}

// The GL renderer that Mesa picks, through a context without any surface; none where that cannot
// be made. The display stays initialised: the web engine may use the same one.
std::optional<std::string> gl_renderer() {
    if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless"))
        return std::nullopt;
    EGLDisplay display =
        eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr) ||
        !eglBindAPI(EGL_OPENGL_ES_API)) {
        return std::nullopt;
    }
    const std::array<EGLint, 3> attributes{EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext context =
        eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes.data());
    if (context == EGL_NO_CONTEXT) return std::nullopt;
    std::optional<std::string> renderer;
    if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        if (const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER))) {
            // The characters belong to GL, so they are copied while the context still exists.
            renderer = name;
        }
        // A context that is still current would outlive eglDestroyContext(), so it is released
        // first.
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    eglDestroyContext(display, context);
    return renderer;
}

}  // namespace

GpuFinding find_gpu() {
    if (!has_render_node()) return {false, "no render node in /dev/dri"};
    std::optional<std::string> renderer = gl_renderer();
    // A renderer that stays unknown counts as a GPU, because the render node is there.
    if (!renderer) return {true, "a render node in /dev/dri whose GL renderer cannot be asked for"};
    return {!is_software_renderer(*renderer), "the GL renderer is " + *renderer};
}

}  // namespace zeb::gtk
