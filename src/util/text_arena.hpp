#pragma once
// Many short texts in a few large blocks, each named by a 32-bit place:
// what a list of thousands of names keeps per name is its bytes, not a heap
// object of its own. Blocks are never moved, so growing the store copies
// nothing, and a place stays valid until Clear.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace qarv {

class TextArena {
public:
    // The longest text one place can hold.
    static constexpr std::size_t kMostBytes = std::size_t{1} << 16;

    // Whether `length` more bytes fit: a store of 4 GiB is full.
    [[nodiscard]] bool Fits(std::size_t length) const noexcept;
    // Keeps a copy of `text` (at most kMostBytes, and Fits) and gives its place.
    [[nodiscard]] std::uint32_t Add(std::string_view text);
    [[nodiscard]] std::string_view At(std::uint32_t place, std::size_t length) const noexcept {
        if (length == 0) return {};
        return {blocks_[place >> kPlaceBits].get() + (place & (kMostBytes - 1)), length};
    }
    void Clear() noexcept;

private:
    static constexpr unsigned kPlaceBits = 16;
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t used_ = kMostBytes;  // bytes taken in the last block
};

}  // namespace qarv
