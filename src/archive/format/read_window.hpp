#pragma once
// A read-only view of a stream that serves reads from one buffered window.
// The directory reader follows a chain of 164-byte records by seek and read;
// through the window, records that lie in order cost one system call per
// window instead of one per record, and a chain that keeps revisiting the
// same region costs none.
#include <cstdint>
#include <memory>

#include "util/TStream.hpp"

namespace qarv {

class ReadWindow final : public TStream {
public:
    static constexpr std::size_t kDefaultSize = 64 * 1024;

    explicit ReadWindow(TStream& source, std::size_t windowSize = kDefaultSize)
        : source_(source), windowSize_(windowSize) {}

    [[nodiscard]] std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void*, std::size_t) override { return 0; }
    // Seeking only moves the view; the source is positioned when a read
    // needs bytes outside the window.
    bool Seek(std::int64_t offset) override;
    [[nodiscard]] std::int64_t Position() const override { return position_; }
    [[nodiscard]] std::int64_t Size() const override { return source_.Size(); }


private:
    TStream& source_;
    std::size_t windowSize_;
    // Allocated once, at the first read, and refilled in place.
    std::unique_ptr<std::uint8_t[]> window_;
    std::size_t capacity_ = 0;
    std::size_t fill_ = 0;          // bytes of window_ that hold source bytes
    std::int64_t windowStart_ = 0;  // source offset of window_[0]
    std::int64_t position_ = 0;
};

}  // namespace qarv
