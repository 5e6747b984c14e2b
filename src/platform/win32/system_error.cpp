#include "platform/system_error.hpp"

#include <windows.h>

namespace qarv::platform {

std::string LastSystemErrorText() {
    const DWORD code = GetLastError();
    char text[512] = {};
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                                        0, text, sizeof text, nullptr);
    std::string result(text, length);
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r' || result.back() == '.' ||
                               result.back() == ' '))
        result.pop_back();
    if (result.empty()) result = "System error " + std::to_string(code);
    return result;
}

}  // namespace qarv::platform
