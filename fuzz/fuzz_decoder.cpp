// Any byte sequence is a valid stream: decoding must never fault, every
// block handed over is 1 to 8192 bytes, and the output is that of the plain
// byte-at-a-time rules (the tests' reference decoder), whatever the read
// size: the fast loop's code for each flag byte is held to them.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "codec/cmp_TQarvStreamCompress.hpp"
#include "codec/codec_test_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qarv::TQarvStreamCompress decoder;
    std::size_t offset = 0;
    std::vector<std::uint8_t> output;
    // The first byte picks the read size, so short blocks are covered too.
    const std::size_t chunk = size ? 1 + data[0] * 37 % qarv::kQSKBufferSize : 1;
    decoder.OnReadBuffer = [&](qarv::TQarvStreamCompress&, qarv::TQSKBuffer& buf, std::int32_t& bib) {
        const std::size_t n = std::min(chunk, size - offset);
        std::copy_n(data + offset, n, buf.begin());
        offset += n;
        bib = static_cast<std::int32_t>(n);
    };
    decoder.OnWriteBuffer = [&](qarv::TQarvStreamCompress&, qarv::TQSKBuffer& buf, std::int32_t bib) {
        if (bib <= 0 || bib > qarv::kQSKBufferSize) std::abort();
        output.insert(output.end(), buf.begin(), buf.begin() + bib);
    };
    decoder.Decompress();
    if (offset != size || output.size() > 8 * size + 8) std::abort();
    if (output != qarv::test::ReferenceDecode(std::vector<std::uint8_t>(data, data + size))) std::abort();
    return 0;
}
