#include "platform/terminal.hpp"

#include <io.h>
#include <windows.h>

namespace qarv::platform {

namespace {
constexpr int kDefaultWidth = 80;
}

bool IsTerminal(std::FILE* stream) noexcept { return _isatty(_fileno(stream)) != 0; }

int TerminalWidth(std::FILE* stream) noexcept {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (handle != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(handle, &info)) {
        const int width = info.srWindow.Right - info.srWindow.Left + 1;
        if (width > 0) return width;
    }
    return kDefaultWidth;
}

}  // namespace qarv::platform
