#include "platform/terminal.hpp"

#include <io.h>
#include <windows.h>

#include <cerrno>
#include <climits>
#include <system_error>

#include "platform/win32/wide_text.hpp"

namespace qarv::platform {

namespace {
constexpr int kDefaultWidth = 80;

HANDLE HandleOf(std::FILE* stream) noexcept { return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))); }

// A console, not merely a character device such as NUL.
bool IsConsole(std::FILE* stream) noexcept {
    DWORD mode = 0;
    return _isatty(_fileno(stream)) != 0 && GetConsoleMode(HandleOf(stream), &mode) != 0;
}

}  // namespace

bool IsTerminal(std::FILE* stream) noexcept { return _isatty(_fileno(stream)) != 0; }

int TerminalWidth(std::FILE* stream) noexcept {
    const HANDLE handle = HandleOf(stream);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (handle != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(handle, &info)) {
        const int width = info.srWindow.Right - info.srWindow.Left + 1;
        if (width > 0) return width;
    }
    return kDefaultWidth;
}

void WriteText(std::FILE* stream, std::string_view utf8) {
    if (IsConsole(stream)) {
        // What stdio holds goes first, so that the order stays.
        std::fflush(stream);
        const std::wstring wide = WideText(utf8);
        const wchar_t* next = wide.data();
        std::size_t left = wide.size();
        while (left > 0) {
            const DWORD chunk = left > 16384 ? 16384 : static_cast<DWORD>(left);
            DWORD written = 0;
            if (!WriteConsoleW(HandleOf(stream), next, chunk, &written, nullptr) || written == 0) break;
            next += written;
            left -= written;
        }
        if (left < wide.size() || wide.empty()) return;
        // A console that refuses all (a detached one): the bytes as they are.
    }
    if (std::fwrite(utf8.data(), 1, utf8.size(), stream) != utf8.size())
        throw std::system_error(errno, std::generic_category(), "cannot write to file");
}

}  // namespace qarv::platform
