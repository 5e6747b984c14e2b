#pragma once
// The checksum field of a PE image, which Windows checks for drivers and
// some tools show: computed over the whole file, the archive that follows a
// single-file setup's image included.
#include <cstdint>
#include <optional>
#include <span>

namespace qarv {

// The PE checksum: the one's complement sum of the file's 16-bit words with
// the checksum field left out, plus the file's length. Summed piece by piece,
// so that a file written in parts (a program, then the archive behind it)
// gets the checksum of all of it; each byte is added once, at its offset.
class PeChecksumSum {
public:
    explicit PeChecksumSum(std::uint64_t checksumField) noexcept : field_(checksumField) {}
    void Add(std::uint64_t offset, std::span<const std::uint8_t> bytes) noexcept;
    [[nodiscard]] std::uint32_t Value(std::uint64_t fileSize) const noexcept;

private:
    std::uint64_t field_;
    std::uint64_t sum_ = 0;
};

// Where the checksum field of a PE image lies; none when it is not one.
[[nodiscard]] std::optional<std::size_t> PeChecksumField(std::span<const std::uint8_t> image);

// The PE checksum of a whole image whose checksum field is at `checksumField`.
[[nodiscard]] std::uint32_t PeChecksum(std::span<const std::uint8_t> image, std::size_t checksumField);

}  // namespace qarv
