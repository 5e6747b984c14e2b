#include "platform/process_path.hpp"

#include <windows.h>

#include <string>

#include "platform/win32/wide_text.hpp"

namespace qarv::platform {

std::string ProgramFilePath() {
    // GetModuleFileNameW truncates to the buffer and then returns its full
    // size; a long path (up to the system's 32767 characters) is read whole.
    for (DWORD capacity = MAX_PATH; capacity <= 65536; capacity *= 2) {
        std::wstring buffer(capacity, L'\0');
        const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), capacity);
        if (n == 0) return {};
        if (n < capacity) return Utf8Text(std::wstring_view(buffer.data(), n));
    }
    return {};
}

}  // namespace qarv::platform
