#include "archive/format/read_window.hpp"

#include <algorithm>
#include <cstring>

namespace qarv {

bool ReadWindow::Seek(std::int64_t offset) {
    if (offset < 0) return false;
    position_ = offset;
    return true;
}

std::size_t ReadWindow::Read(void* buffer, std::size_t count) {
    const auto windowEnd = windowStart_ + static_cast<std::int64_t>(fill_);
    const bool inWindow = position_ >= windowStart_ && position_ + static_cast<std::int64_t>(count) <= windowEnd;
    if (!inWindow) {
        // Refill from the requested position. A window that came back short
        // ends at the end of the source, so the copy below stays short too.
        if (!source_.Seek(position_)) return 0;
        const std::size_t wanted = std::max(windowSize_, count);
        if (wanted > capacity_) {
            // The source fills what is read: nothing to value-initialise.
            window_ = std::make_unique_for_overwrite<std::uint8_t[]>(wanted);
            capacity_ = wanted;
        }
        fill_ = 0;  // a read that throws leaves no stale window behind
        fill_ = source_.Read(window_.get(), wanted);
        windowStart_ = position_;
    }
    const auto offset = static_cast<std::size_t>(position_ - windowStart_);
    const std::size_t available = fill_ - std::min(offset, fill_);
    const std::size_t n = std::min(count, available);
    if (n != 0) std::memcpy(buffer, window_.get() + offset, n);
    position_ += static_cast<std::int64_t>(n);
    return n;
}

}  // namespace qarv
