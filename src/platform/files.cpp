#include "platform/files.hpp"

#include <vector>

#include "platform/TFileStream.hpp"
#include "util/paths.hpp"

namespace qarv::platform {

bool ForceDirectories(const std::string& dir) {
    // Walk up to the first level that exists, then create downwards. Iterative,
    // so a hostile depth cannot exhaust the stack.
    std::vector<std::string> missing;
    for (std::string level = RemoveBackSlash(dir); !level.empty(); level = RemoveBackSlash(ExtractFilePath(level))) {
        if (DirectoryExists(level)) break;
        const std::string parent = ExtractFilePath(level);
        if (parent == level) break;  // a root such as "C:" or "\\": counts as present
        missing.push_back(level);
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
        if (!CreateDir(*it) && !DirectoryExists(*it)) return false;
    return true;
}

std::optional<std::uint32_t> FileAge(const std::string& path) {
    try {
        const TFileStream stream(path, FileMode::OpenReadShared);
        return stream.LastWriteDosDateTime();
    } catch (const EFOpenError&) {
        return std::nullopt;
    }
}

std::optional<double> FileModificationDate(const std::string& path) {
    try {
        const TFileStream stream(path, FileMode::OpenReadShared);
        return stream.LastWriteDate();
    } catch (const EFOpenError&) {
        return std::nullopt;
    }
}

}  // namespace qarv::platform
