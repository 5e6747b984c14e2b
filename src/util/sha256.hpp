#pragma once
// SHA-256 (FIPS 180-4), written once for everything that proves a file is
// the one it should be: incremental, and on x86 processors with the SHA
// extensions the compression runs on them (chosen once, at run time), about
// four times the portable code's speed.
#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace qarv {

using Sha256Digest = std::array<std::uint8_t, 32>;

class Sha256 {
public:
    Sha256() noexcept;
    // With `portable`, the extensions are never used.
    explicit Sha256(bool portable) noexcept;
    void Update(std::span<const std::uint8_t> data) noexcept;
    // The digest of everything given; the object then starts anew.
    [[nodiscard]] Sha256Digest Final() noexcept;

    // Where the hash stands after a whole number of 64-byte blocks: kept at
    // points along a long input, it lets a later reader check the bytes
    // between two points again without hashing from the start.
    using ChainState = std::array<std::uint32_t, 8>;
    // Only while the bytes given so far fill whole blocks.
    [[nodiscard]] ChainState State() const noexcept { return state_; }
    [[nodiscard]] std::uint64_t Length() const noexcept { return length_; }
    // Hashing that goes on from `state`, reached after `length` bytes (a
    // multiple of 64).
    [[nodiscard]] static Sha256 Resume(const ChainState& state, std::uint64_t length) noexcept;

private:
    std::array<std::uint32_t, 8> state_;
    std::array<std::uint8_t, 64> block_{};
    std::size_t filled_ = 0;
    std::uint64_t length_ = 0;  // bytes given so far
    bool portable_ = false;
};

// The digest of one buffer.
[[nodiscard]] Sha256Digest Sha256Of(std::span<const std::uint8_t> data) noexcept;
// The digest as 64 lower-case hexadecimal digits.
[[nodiscard]] std::string ToHex(const Sha256Digest& digest);
// The digest by the portable code alone, whatever the processor has: how
// the tests hold the two paths against each other.
[[nodiscard]] Sha256Digest Sha256OfPortably(std::span<const std::uint8_t> data) noexcept;
// Whether the processor's SHA extensions compute the digests here.
[[nodiscard]] bool Sha256UsesProcessorExtensions() noexcept;

}  // namespace qarv
