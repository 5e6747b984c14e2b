#include "archive/read_window.hpp"

#include <algorithm>
#include <cstring>

namespace qarv {

bool ReadWindow::Seek(std::int64_t offset) {
    if (offset < 0) return false;
    FPosition = offset;
    return true;
}

std::size_t ReadWindow::Read(void* buffer, std::size_t count) {
    const auto windowEnd = FWindowStart + static_cast<std::int64_t>(FWindow.size());
    const bool inWindow = FPosition >= FWindowStart && FPosition + static_cast<std::int64_t>(count) <= windowEnd;
    if (!inWindow) {
        // Refill from the requested position. A window that came back short
        // ends at the end of the source, so the copy below stays short too.
        if (!FSource.Seek(FPosition)) return 0;
        FWindow.resize(std::max(FWindowSize, count));
        ++FSourceReads;
        FWindow.resize(FSource.Read(FWindow.data(), FWindow.size()));
        FWindowStart = FPosition;
    }
    const auto offset = static_cast<std::size_t>(FPosition - FWindowStart);
    const std::size_t available = FWindow.size() - std::min(offset, FWindow.size());
    const std::size_t n = std::min(count, available);
    if (n != 0) std::memcpy(buffer, FWindow.data() + offset, n);
    FPosition += static_cast<std::int64_t>(n);
    return n;
}

}  // namespace qarv
