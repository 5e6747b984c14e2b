#include "archive/read_window.hpp"

#include <algorithm>
#include <cstring>

namespace qarv {

bool ReadWindow::Seek(std::int64_t offset) {
    if (offset < 0) return false;
    position_ = offset;
    return true;
}

std::size_t ReadWindow::Read(void* buffer, std::size_t count) {
    const auto windowEnd = windowStart_ + static_cast<std::int64_t>(window_.size());
    const bool inWindow = position_ >= windowStart_ && position_ + static_cast<std::int64_t>(count) <= windowEnd;
    if (!inWindow) {
        // Refill from the requested position. A window that came back short
        // ends at the end of the source, so the copy below stays short too.
        if (!source_.Seek(position_)) return 0;
        window_.resize(std::max(windowSize_, count));
        ++sourceReads_;
        window_.resize(source_.Read(window_.data(), window_.size()));
        windowStart_ = position_;
    }
    const auto offset = static_cast<std::size_t>(position_ - windowStart_);
    const std::size_t available = window_.size() - std::min(offset, window_.size());
    const std::size_t n = std::min(count, available);
    if (n != 0) std::memcpy(buffer, window_.data() + offset, n);
    position_ += static_cast<std::int64_t>(n);
    return n;
}

}  // namespace qarv
