#include <windows.h>

#include "platform/windows/shell_state.h"

namespace zeb::win32 {

namespace {

// The icon group's resource id: the one the system takes as a program's own icon.
constexpr WORD kAppIconId = 32512;

}  // namespace

HICON small_app_icon() {
    static const HICON icon = static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kAppIconId), IMAGE_ICON,
                   GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    return icon;
}

}  // namespace zeb::win32
