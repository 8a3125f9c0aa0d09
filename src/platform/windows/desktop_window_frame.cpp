// Another application's window: its visible frame, without the invisible resize borders that
// GetWindowRect includes on current systems.

#include <dwmapi.h>
#include <windows.h>

#include "platform/desktop.h"

namespace zeb {

std::optional<ScreenRect> desktop_window_frame(int64_t window_id) {
    HWND window = reinterpret_cast<HWND>(static_cast<intptr_t>(window_id));
    if (!IsWindow(window) || IsIconic(window)) return std::nullopt;
    RECT r{};
    if (DwmGetWindowAttribute(window, DWMWA_EXTENDED_FRAME_BOUNDS, &r, sizeof(r)) != S_OK &&
        !GetWindowRect(window, &r)) {
        return std::nullopt;
    }
    return ScreenRect{double(r.left), double(r.top), double(r.right - r.left),
                      double(r.bottom - r.top)};
}

}  // namespace zeb
