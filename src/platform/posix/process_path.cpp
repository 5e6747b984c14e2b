#include "platform/process_path.hpp"

#include <unistd.h>

#include <vector>

namespace qarv::platform {

std::string ProgramFilePath() {
    // readlink truncates silently, so grow until the link fits with room to spare.
    for (std::size_t capacity = 256; capacity <= 65536; capacity *= 2) {
        std::vector<char> buffer(capacity);
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return {};
        if (static_cast<std::size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<std::size_t>(n));
    }
    return {};
}

}  // namespace qarv::platform
