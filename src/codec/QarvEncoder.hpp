#pragma once
// The encoder for the predictive stream. For a given input the stream is
// unique: a byte is predicted exactly when the table already holds it for its
// context, every other byte is a literal that is then remembered, flag bits
// run least significant first, and the stream ends right after the last
// group with the unused high bits of its flag byte clear.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "codec/cmp_TQarvStreamCompress.hpp"

namespace qarv {

class QarvEncoder {
public:
    // Receives encoded bytes in blocks of about 8 KiB.
    using Sink = std::function<void(const std::uint8_t* data, std::size_t size)>;

    explicit QarvEncoder(Sink sink);

    // Encodes the next bytes of the stream; any split of the input gives the same output.
    void Write(std::span<const std::uint8_t> data);
    // Completes the last group and hands over everything still held. The
    // encoder then starts a new stream.
    void Finish();

    [[nodiscard]] std::uint64_t BytesIn() const noexcept { return bytesIn_; }
    [[nodiscard]] std::uint64_t BytesOut() const noexcept { return bytesOut_; }

private:
    void Reset() noexcept;
    void EncodeByte(std::uint8_t byte) noexcept;
    void FlushBlock();

    Sink sink_;
    alignas(64) std::array<std::uint8_t, kContextCount> table_{};
    // One full block plus room for a whole group, so a group never straddles a flush.
    alignas(64) std::array<std::uint8_t, kQSKBufferSize + 9> out_{};
    std::size_t outCount_ = 0;
    std::size_t flagPos_ = 0;   // where the open group's flag byte lives in out_
    unsigned bit_ = 0;          // bits already coded in the open group (0 = no group open)
    unsigned prior_ = 0, last_ = 0;
    std::uint64_t bytesIn_ = 0, bytesOut_ = 0;
};

// Streams: Read fills up to `size` bytes and returns how many (0 at the end).
using ReadFn = std::function<std::size_t(std::uint8_t* data, std::size_t size)>;
using WriteFn = std::function<void(const std::uint8_t* data, std::size_t size)>;

// Encodes everything Read delivers; memory stays constant whatever the size.
void EncodeStream(const ReadFn& read, const WriteFn& write);
// Decodes a complete stream through TQarvStreamCompress.
void DecodeStream(const ReadFn& read, const WriteFn& write);

}  // namespace qarv
