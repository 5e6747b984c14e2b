#pragma once
// Shared fixtures for the codec tests: a reference decoder written straight
// from the stream rules (one byte at a time, no fast path) and deterministic data.
#include <cstdint>
#include <random>
#include <vector>

namespace qarv::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes ReferenceDecode(const Bytes& in) {
    std::vector<std::uint8_t> table(32768, 0);
    unsigned prior = 0, last = 0;
    Bytes out;
    std::size_t pos = 0;
    while (pos < in.size()) {
        const unsigned flag = in[pos++];
        for (unsigned bit = 0; bit < 8; ++bit) {
            const unsigned context = (prior << 7) ^ last;
            unsigned byte;
            if (flag & (1u << bit)) {
                byte = table[context];
            } else {
                if (pos == in.size()) return out;
                byte = in[pos++];
                table[context] = static_cast<std::uint8_t>(byte);
            }
            out.push_back(static_cast<std::uint8_t>(byte));
            prior = last;
            last = byte;
        }
    }
    return out;
}

inline Bytes RandomBytes(std::size_t n, unsigned seed, unsigned alphabet = 256) {
    std::mt19937 rng(seed);
    Bytes out(n);
    for (auto& b : out) b = static_cast<std::uint8_t>(rng() % alphabet);
    return out;
}

// Text-like data with repeats, so that both predicted and literal bytes occur.
inline Bytes TextLike(std::size_t n, unsigned seed) {
    static const char* const kWords[] = {"setup ", "archive ", "volume ", "the ", "of ", "install\r\n", "file ", "1.0.2 "};
    std::mt19937 rng(seed);
    Bytes out;
    out.reserve(n);
    while (out.size() < n) {
        for (const char* w = kWords[rng() % 8]; *w && out.size() < n; ++w) out.push_back(static_cast<std::uint8_t>(*w));
    }
    return out;
}

}  // namespace qarv::test
