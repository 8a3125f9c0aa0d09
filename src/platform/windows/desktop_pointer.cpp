// The pointer's position on the virtual screen.

#include <windows.h>

#include "platform/desktop.h"

namespace zeb {

std::optional<ScreenPoint> desktop_pointer_position() {
    POINT point{};
    if (!GetCursorPos(&point)) return std::nullopt;
    return ScreenPoint{double(point.x), double(point.y)};
}

}  // namespace zeb
