/*
 * Builds the input data once, on the first call of Corpora(), and hands the same vectors to every
 * benchmark; BENCHMARK_MAIN supplies the program's entry point. A readable QARV_BENCH_FILE becomes
 * the sole corpus, otherwise three generators draw in turn from one seeded random engine.
 * Benchmarks pick a corpus by its index and keep pointers into the result, so its order and
 * lifetime matter.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

#include "bench_corpus.hpp"

namespace qarv::bench {
namespace {

constexpr std::size_t kGeneratedSize = 16u << 20;

std::vector<std::uint8_t> TextLike(std::mt19937& rng) {
    static const char* const kWords[] = {"the ", "setup ", "loader ", "archive ", "volume ", "of ", "and ",
                                         "install ", "file ", "version ", "to ", "is ", "in ", "\r\n", "a ", "data "};
    std::vector<std::uint8_t> out;
    out.reserve(kGeneratedSize);
    while (out.size() < kGeneratedSize)
        for (const char* w = kWords[rng() % 16]; *w; ++w) out.push_back(static_cast<std::uint8_t>(*w));
    // The last word may run past the target; cutting it keeps the size exact.
    out.resize(kGeneratedSize);
    return out;
}

// Executable-like: little-endian words, small counters, opcode-ish bytes and
// stretches of noise, the mix that installers carry.
std::vector<std::uint8_t> BinaryLike(std::mt19937& rng) {
    std::vector<std::uint8_t> out;
    out.reserve(kGeneratedSize);
    std::uint32_t counter = 0x401000;
    while (out.size() < kGeneratedSize) {
        switch (rng() % 4) {
            case 0:
                // Low byte first: 0x401000 goes out as 00 10 40 00, the next one as 04 10 40 00.
                for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(counter >> (8 * i)));
                counter += 4;
                break;
            case 1: {
                static const std::uint8_t kOps[] = {0x8B, 0x45, 0x89, 0xE8, 0x55, 0x48, 0x83, 0xC4, 0x00, 0xFF};
                out.push_back(kOps[rng() % 10]);
                break;
            }
            case 2: out.push_back(static_cast<std::uint8_t>(rng())); break;
            // Adds 0 to 5 zero bytes; a draw of 0 adds nothing and the loop draws again.
            default: out.insert(out.end(), rng() % 6, 0); break;
        }
    }
    out.resize(kGeneratedSize);
    return out;
}

// Each run repeats one byte 1 to 300 times; the last is cut at the target size.
std::vector<std::uint8_t> Runs(std::mt19937& rng) {
    std::vector<std::uint8_t> out;
    out.reserve(kGeneratedSize);
    while (out.size() < kGeneratedSize) out.insert(out.end(), 1 + rng() % 300, static_cast<std::uint8_t>(rng()));
    out.resize(kGeneratedSize);
    return out;
}

}  // namespace

const std::vector<Corpus>& Corpora() {
    static const std::vector<Corpus> corpora = [] {
        std::vector<Corpus> result;
        // A variable set to an empty string counts as unset.
        if (const char* path = std::getenv("QARV_BENCH_FILE"); path && *path) {
            std::ifstream in(path, std::ios::binary);
            if (!in) {
                std::fprintf(stderr, "qarv_bench: cannot read QARV_BENCH_FILE %s\n", path);
                std::exit(1);
            }
            result.push_back({"file", {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}});
            return result;
        }
        // The generators share this engine, so reordering them or changing how often one draws
        // alters the corpora after it.
        std::mt19937 rng(20261215);
        result.push_back({"text", TextLike(rng)});
        result.push_back({"binary", BinaryLike(rng)});
        result.push_back({"runs", Runs(rng)});
        return result;
    }();
    return corpora;
}

}  // namespace qarv::bench

BENCHMARK_MAIN();
