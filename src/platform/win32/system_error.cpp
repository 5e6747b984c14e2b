#include "platform/system_error.hpp"

#include <windows.h>

#include "platform/win32/wide_text.hpp"

namespace qarv::platform {

std::string LastSystemErrorText() {
    const DWORD code = GetLastError();
    wchar_t text[512] = {};
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                                        0, text, sizeof text / sizeof text[0], nullptr);
    std::string result = Utf8Text(std::wstring_view(text, length));
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r' || result.back() == '.' ||
                               result.back() == ' '))
        result.pop_back();
    // A DWORD as unsigned int: the one to_string the loader carries for 32 bits.
    if (result.empty()) result = "System error " + std::to_string(static_cast<unsigned>(code));
    return result;
}

}  // namespace qarv::platform
