// The four cairo calls the program defines in place of cairo's own (backing_store_fix.h).

#include <cairo.h>
#include <dlfcn.h>
#include <glib.h>

#include <atomic>
#include <cstring>

#include "platform/linux/backing_store/backing_store_fix.h"
#include "platform/linux/backing_store/surface_shadows.h"
#include "platform/linux/paint_trace.h"

namespace zeb::gtk {

namespace {

// Off until backing_store_fix_start runs, and tested only where a surface is created: once a fault
// clears it, new stores get no shadow, but those that have one keep it, because the other three
// calls look at the surface and not at this flag.
std::atomic<bool> fix_on{false};
std::atomic<void (*)(const std::string&)> fault_handler{nullptr};
std::atomic<void (*)()> update_handler{nullptr};

// cairo's own definition of one of the calls, the next one after the program's.
template <typename Call>
Call cairo_call(const char* name) {
    // RTLD_NEXT searches the objects after the one holding this code, so it skips the program's
    // own definition; finding that one instead would make each call recurse without end.
    return reinterpret_cast<Call>(dlsym(RTLD_NEXT, name));
}

// dladdr names the loaded object that contains the address. The match is on part of its path, so
// the folder and a suffix such as ".so.0" do not matter.
bool called_from_web_engine(const void* return_address) {
    Dl_info info{};
    return dladdr(return_address, &info) != 0 && info.dli_fname != nullptr &&
           std::strstr(info.dli_fname, "libwebkit2gtk-4.1.so") != nullptr;
}

void report_fault(const std::string& why) {
    // The exchange lets one caller through: a second fault, even on another thread, finds false
    // and reports nothing.
    if (!fix_on.exchange(false)) return;
    // The text outlives this call on the heap, since the idle callback runs later on the loop; the
    // callback deletes it and must run once.
    auto* text = new std::string(why);
    g_idle_add(
        [](gpointer data) {
            auto* why_text = static_cast<std::string*>(data);
            if (auto handler = fault_handler.load()) handler(*why_text);
            delete why_text;
            return G_SOURCE_REMOVE;
        },
        text);
}

void track_store(cairo_surface_t* surface) {
    if (auto why = shadow_surface(surface)) {
        report_fault("the web engine made a backing store the fix does not know: " + *why);
    }
}

}  // namespace

void backing_store_fix_start(void (*on_fault)(const std::string& why), void (*on_update)()) {
    // The handlers are stored before the flag, so a thread that sees the fix on also finds them
    // set.
    fault_handler = on_fault;
    update_handler = on_update;
    fix_on = true;
}

}  // namespace zeb::gtk

// The definitions that take the place of cairo's; they must keep cairo's names and signatures.
extern "C" {

__attribute__((visibility("default"))) cairo_surface_t* cairo_image_surface_create_for_data(
    unsigned char* data, cairo_format_t format, int width, int height, int stride) {
    static const auto real =
        zeb::gtk::cairo_call<cairo_surface_t* (*)(unsigned char*, cairo_format_t, int, int, int)>(
            "cairo_image_surface_create_for_data");
    cairo_surface_t* surface = real(data, format, width, height, stride);
    // The return address must be taken here, in the exported function: inside a helper it would
    // point into the program, not at the caller.
    if (zeb::gtk::fix_on && zeb::gtk::called_from_web_engine(__builtin_return_address(0))) {
        zeb::gtk::track_store(surface);
    }
    return surface;
}

__attribute__((visibility("default"))) void cairo_surface_flush(cairo_surface_t* surface) {
    static const auto real =
        zeb::gtk::cairo_call<void (*)(cairo_surface_t*)>("cairo_surface_flush");
    // Cairo's pending drawing has to reach the store's memory before the steps below touch its
    // pixels.
    real(surface);
    if (zeb::gtk::surface_has_shadow(surface)) {
        zeb::gtk::paint_trace_step("store", "*");
        if (auto handler = zeb::gtk::update_handler.load()) handler();
    }
    // This zeroes tiles of the store, so the handler above has run before the old picture is
    // cleared.
    zeb::gtk::surface_update_starts(surface);
}

__attribute__((visibility("default"))) void cairo_surface_mark_dirty_rectangle(
    cairo_surface_t* surface, int x, int y, int width, int height) {
    static const auto real = zeb::gtk::cairo_call<void (*)(cairo_surface_t*, int, int, int, int)>(
        "cairo_surface_mark_dirty_rectangle");
    zeb::gtk::surface_rect_painted(surface, x, y, width, height);
    real(surface, x, y, width, height);
}

__attribute__((visibility("default"))) void cairo_set_source_surface(cairo_t* cr,
                                                                     cairo_surface_t* surface,
                                                                     double x, double y) {
    static const auto real =
        zeb::gtk::cairo_call<void (*)(cairo_t*, cairo_surface_t*, double, double)>(
            "cairo_set_source_surface");
    // The shadow must be back in the store before cairo takes it as a source, or the parts the
    // update left alone would be drawn as zeros.
    zeb::gtk::surface_before_read(surface);
    real(cr, surface, x, y);
}
}
