#include "platform/command_line.hpp"

#include <windows.h>
#include <shellapi.h>

#include "platform/win32/wide_text.hpp"

namespace qarv::platform {

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    // Should the system fail to split it, the C library's split is better than none.
    if (!wide) return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> result;
    result.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) result.push_back(Utf8Text(wide[i]));
    LocalFree(wide);
    return result;
}

}  // namespace qarv::platform
