#include "platform/process_path.hpp"

#include <windows.h>

#include <vector>

namespace qarv::platform {

std::string ProgramFilePath() {
    // GetModuleFileNameA truncates to the buffer and then returns its full size.
    for (DWORD capacity = MAX_PATH; capacity <= 65536; capacity *= 2) {
        std::vector<char> buffer(capacity);
        const DWORD n = ::GetModuleFileNameA(nullptr, buffer.data(), capacity);
        if (n == 0) return {};
        if (n < capacity) return std::string(buffer.data(), n);
    }
    return {};
}

}  // namespace qarv::platform
