/*
 * Looks the initialiser up at run time, so that a missing library or function gives false.
 */
#include "loader/win32/common_controls.hpp"

#include <windows.h>
#include <commctrl.h>

#include "platform/win32/system_library.hpp"

namespace qarv::win32 {

bool InitProgressBarClass() noexcept {
    using InitCommonControlsExFn = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
    // Loaded on the first call only; later calls reuse the handle, even a null one.
    static const HMODULE comctl32 = platform::LoadSystemLibrary(L"comctl32.dll");
    const auto init = platform::SystemFunction<InitCommonControlsExFn>(comctl32, "InitCommonControlsEx");
    if (!init) return false;
    const INITCOMMONCONTROLSEX classes{sizeof(INITCOMMONCONTROLSEX), ICC_PROGRESS_CLASS};
    return init(&classes) != FALSE;
}

}  // namespace qarv::win32
