// Any byte sequence is a valid stream: decoding must never fault, and a group
// of at least one input byte yields at most eight output bytes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "codec/cmp_TQarvStreamCompress.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qarv::TQarvStreamCompress decoder;
    std::size_t offset = 0, produced = 0;
    // The first byte picks the read size, so short blocks are covered too.
    const std::size_t chunk = size ? 1 + data[0] * 37 % qarv::kQSKBufferSize : 1;
    decoder.OnReadBuffer = [&](qarv::TQarvStreamCompress&, qarv::TQSKBuffer& buf, std::int32_t& bib) {
        const std::size_t n = std::min(chunk, size - offset);
        std::copy_n(data + offset, n, buf.begin());
        offset += n;
        bib = static_cast<std::int32_t>(n);
    };
    decoder.OnWriteBuffer = [&](qarv::TQarvStreamCompress&, qarv::TQSKBuffer&, std::int32_t bib) {
        if (bib <= 0 || bib > qarv::kQSKBufferSize) std::abort();
        produced += static_cast<std::size_t>(bib);
    };
    decoder.Decompress();
    if (offset != size || produced > 8 * size + 8) std::abort();
    return 0;
}
