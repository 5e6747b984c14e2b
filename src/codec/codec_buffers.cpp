/*
 * Runs the streaming encoder and decoder over memory: output pieces are appended to a growing
 * vector as they arrive, and the decoder draws its input from the span through a moving offset.
 */
#include "codec/codec_buffers.hpp"

#include <algorithm>

#include "codec/QarvEncoder.hpp"

namespace qarv {

std::vector<std::uint8_t> EncodeBuffer(std::span<const std::uint8_t> input) {
    std::vector<std::uint8_t> out;
    // Eight literals cost one flag byte, so 17 bytes reserve 17 + 2 + 1 = 20.
    out.reserve(input.size() + input.size() / 8 + 1);
    QarvEncoder encoder([&](const std::uint8_t* data, std::size_t size) { out.insert(out.end(), data, data + size); });
    encoder.Write(input);
    encoder.Finish();
    return out;
}

std::vector<std::uint8_t> DecodeBuffer(std::span<const std::uint8_t> input) {
    std::vector<std::uint8_t> out;
    std::size_t offset = 0;
    DecodeStream(
        [&](std::uint8_t* data, std::size_t size) {
            // At the end of the input n is 0 and nothing is copied.
            const std::size_t n = std::min(size, input.size() - offset);
            std::copy_n(input.data() + offset, n, data);
            offset += n;
            return n;
        },
        [&](const std::uint8_t* data, std::size_t size) { out.insert(out.end(), data, data + size); });
    return out;
}

}  // namespace qarv
