// The monitors, as EnumDisplayMonitors lists them; the HMONITOR is the identity a browser reports
// for a shared screen.

#include <windows.h>

#include <string_view>

#include "platform/desktop.h"
#include "platform/windows/wide_text.h"

namespace zeb {

namespace {

// "\\.\DISPLAY1" → "DISPLAY1"
std::string device_name(const wchar_t* device) {
    // The length is bounded by the array size, so the read stays inside the buffer even without a
    // terminating zero.
    std::wstring_view name(device, wcsnlen(device, CCHDEVICENAME));
    constexpr std::wstring_view kPrefix = L"\\\\.\\";
    while (name.starts_with(kPrefix)) name.remove_prefix(kPrefix.size());
    return win32::to_utf8(name);
}

// Called once per monitor; data carries the address of the vector being filled.
BOOL CALLBACK add_monitor(HMONITOR handle, HDC, LPRECT, LPARAM data) {
    MONITORINFOEXW info{};
    // The size tells GetMonitorInfoW that this is the extended structure, which has room for the
    // device name.
    info.cbSize = sizeof(info);
    if (GetMonitorInfoW(handle, &info)) {
        // Edges become origin and size: left 1920 and right 3840 give x 1920, width 1920.
        const RECT& r = info.rcMonitor;
        reinterpret_cast<std::vector<Monitor>*>(data)->push_back(
            Monitor{device_name(info.szDevice), reinterpret_cast<int64_t>(handle),
                    ScreenRect{double(r.left), double(r.top), double(r.right - r.left),
                               double(r.bottom - r.top)},
                    (info.dwFlags & MONITORINFOF_PRIMARY) != 0});
    }
    // Continues the enumeration, so a monitor whose details cannot be read is merely left out.
    return TRUE;
}

}  // namespace

std::vector<Monitor> desktop_monitors() {
    std::vector<Monitor> monitors;
    // The callback runs before this call returns, so passing the address of a local is valid.
    EnumDisplayMonitors(nullptr, nullptr, add_monitor, reinterpret_cast<LPARAM>(&monitors));
    return monitors;
}

}  // namespace zeb
