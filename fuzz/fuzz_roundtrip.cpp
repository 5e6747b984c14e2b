// Encoding then decoding gives the input back, byte for byte.
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <span>

#include "codec/codec_buffers.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    const auto encoded = qarv::EncodeBuffer(input);
    const auto decoded = qarv::DecodeBuffer(encoded);
    if (decoded.size() != size || !std::equal(decoded.begin(), decoded.end(), data)) std::abort();
    return 0;
}
