// The monitors of the X11 screen, as RandR 1.5 reports them.

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <mutex>

#include "platform/desktop.h"

namespace zeb {

namespace {

// A private Xlib connection, only for RandR: GTK's connection belongs to the loop thread.
struct RandrDisplay {
    std::mutex mutex;
    bool opened = false;
    Display* display = nullptr;
    bool monitors_supported = false;
};

RandrDisplay& randr_display() {
    // Never destroyed: other threads may still use it while the process exits.
    static auto* instance = new RandrDisplay;
    return *instance;
}

// Opens the connection on first use; the caller holds the mutex.
void open_once(RandrDisplay& d) {
    if (d.opened) return;
    d.opened = true;
    d.display = XOpenDisplay(nullptr);
    int event_base = 0;
    int error_base = 0;
    int major = 0;
    int minor = 0;
    d.monitors_supported = d.display && XRRQueryExtension(d.display, &event_base, &error_base) &&
                           XRRQueryVersion(d.display, &major, &minor) &&
                           (major > 1 || (major == 1 && minor >= 5));
}

}  // namespace

std::vector<Monitor> desktop_monitors() {
    auto& d = randr_display();
    std::lock_guard lock(d.mutex);
    open_once(d);
    if (!d.monitors_supported) return {};
    int count = 0;
    XRRMonitorInfo* infos = XRRGetMonitors(d.display, DefaultRootWindow(d.display), True, &count);
    std::vector<Monitor> monitors;
    for (int i = 0; i < count; ++i) {
        const XRRMonitorInfo& info = infos[i];
        char* name = XGetAtomName(d.display, info.name);
        if (!name) continue;
        monitors.push_back(Monitor{
            name, static_cast<int64_t>(info.name),
            ScreenRect{double(info.x), double(info.y), double(info.width), double(info.height)},
            info.primary != 0});
        XFree(name);
    }
    if (infos) XRRFreeMonitors(infos);
    return monitors;
}

}  // namespace zeb
