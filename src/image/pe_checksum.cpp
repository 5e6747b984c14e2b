/*
 * Sums a file as little-endian 16-bit words, in pieces given in any order, and folds the carries
 * when the value is asked for. The helpers for a whole image find the field through the PE header
 * reader and add everything as one piece.
 */
#include "image/pe_checksum.hpp"

#include "image/pe_image.hpp"
#include "platform/byte_source.hpp"

namespace qarv {

void PeChecksumSum::Add(std::uint64_t offset, std::span<const std::uint8_t> bytes) noexcept {
    // Far below 2^64 for any file of 4 GiB: the carries are folded once, at the end.
    for (std::size_t i = 0; i < bytes.size(); ++i, ++offset) {
        if (offset >= field_ && offset < field_ + 4) continue;
        // The parity of the file offset picks the half of the word, so a piece may start at an odd
        // offset: 0x34 at 2 and 0x12 at 3 add 0x1234.
        sum_ += std::uint64_t{bytes[i]} << (8 * (offset & 1));
    }
}

std::uint32_t PeChecksumSum::Value(std::uint64_t fileSize) const noexcept {
    std::uint64_t sum = sum_;
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint32_t>(sum + fileSize);
}

std::optional<std::size_t> PeChecksumField(std::span<const std::uint8_t> image) {
    platform::MemorySource source(image);
    const std::optional<PeImage> pe = PeImage::Read(source);
    const std::optional<std::uint64_t> field = pe ? pe->ChecksumFieldOffset() : std::nullopt;
    if (!field) return std::nullopt;
    return static_cast<std::size_t>(*field);
}

std::uint32_t PeChecksum(std::span<const std::uint8_t> image, std::size_t checksumField) {
    PeChecksumSum sum(checksumField);
    sum.Add(0, image);
    return sum.Value(image.size());
}

}  // namespace qarv
