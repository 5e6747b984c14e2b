#include "util/text_arena.hpp"

#include <cstring>

namespace qarv {

bool TextArena::Fits(std::size_t length) const noexcept {
    const std::size_t blocks = blocks_.size() + (used_ + length > kMostBytes ? 1 : 0);
    return length <= kMostBytes && blocks <= (std::size_t{1} << (32 - kPlaceBits));
}

std::uint32_t TextArena::Add(std::string_view text) {
    if (text.empty()) return 0;  // At gives an empty text for no bytes, whatever the place
    // A text never straddles two blocks: what is left of one too small for
    // it stays unused (at most a short name's length per 64 KiB).
    if (used_ + text.size() > kMostBytes) {
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(kMostBytes));
        used_ = 0;
    }
    const std::size_t block = blocks_.size() - 1;
    std::memcpy(blocks_[block].get() + used_, text.data(), text.size());
    const auto place = static_cast<std::uint32_t>((block << kPlaceBits) | used_);
    used_ += text.size();
    return place;
}

void TextArena::Clear() noexcept {
    blocks_.clear();
    used_ = kMostBytes;
}

}  // namespace qarv
