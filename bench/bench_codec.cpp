// Codec throughput in uncompressed bytes per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench_corpus.hpp"
#include "codec/QarvEncoder.hpp"
#include "codec/cmp_TQarvStreamCompress.hpp"
#include "codec/codec_buffers.hpp"
#include "util/crc32.hpp"
#include "util/sha256.hpp"

namespace qarv::bench {
namespace {

struct Prepared {
    const Corpus* corpus;
    std::vector<std::uint8_t> encoded;
};

// Encoded once, and checked once: a benchmark of a wrong codec is worthless.
const Prepared& Prepare(std::size_t index) {
    static std::vector<Prepared> prepared;
    if (prepared.empty()) {
        for (const Corpus& c : Corpora()) {
            Prepared p{&c, EncodeBuffer(c.data)};
            if (DecodeBuffer(p.encoded) != c.data) {
                std::fprintf(stderr, "qarv_bench: round trip of %s differs\n", c.name.c_str());
                std::abort();
            }
            prepared.push_back(std::move(p));
        }
    }
    return prepared.at(index);
}

void BM_Decode(benchmark::State& state) {
    const Prepared& p = Prepare(static_cast<std::size_t>(state.range(0)));
    TQarvStreamCompress decoder;
    std::size_t offset = 0;
    std::uint64_t sink = 0;
    decoder.OnReadBuffer = [&](TQarvStreamCompress&, TQSKBuffer& buf, std::int32_t& bib) {
        const std::size_t n = std::min(buf.size(), p.encoded.size() - offset);
        std::memcpy(buf.data(), p.encoded.data() + offset, n);
        offset += n;
        bib = static_cast<std::int32_t>(n);
    };
    decoder.OnWriteBuffer = [&](TQarvStreamCompress&, TQSKBuffer& buf, std::int32_t bib) {
        sink += buf[static_cast<std::size_t>(bib - 1)];
    };
    for (auto _ : state) {
        offset = 0;
        decoder.Decompress();
    }
    benchmark::DoNotOptimize(sink);
    state.SetLabel(p.corpus->name);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * p.corpus->data.size()));
}

void BM_Encode(benchmark::State& state) {
    const Prepared& p = Prepare(static_cast<std::size_t>(state.range(0)));
    std::size_t produced = 0;
    QarvEncoder encoder([&](const std::uint8_t*, std::size_t n) { produced += n; });
    for (auto _ : state) {
        produced = 0;
        encoder.Write(p.corpus->data);
        encoder.Finish();
    }
    if (produced != p.encoded.size()) state.SkipWithError("encoded size changed between runs");
    state.SetLabel(p.corpus->name);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * p.corpus->data.size()));
}

// One table load, a shift and an xor per byte on a dependent chain, nothing
// else: the floor of a decoder with one form for every flag (the small loop).
// The fast loop beats it, because only a predicted byte waits for a load.
void BM_DecodeChainLimit(benchmark::State& state) {
    const Prepared& p = Prepare(static_cast<std::size_t>(state.range(0)));
    const std::vector<std::uint8_t>& data = p.corpus->data;
    std::vector<std::uint8_t> table(kContextCount);
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint8_t>(i * 131);
    unsigned last = 0, context = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < data.size(); ++i) {
            const unsigned value = table[context] ^ data[i];
            context = (last << 7) ^ value;
            last = value;
        }
        benchmark::DoNotOptimize(context);
    }
    state.SetLabel(p.corpus->name);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

// What proving a medium costs per byte beside decoding it: SHA-256 on the
// processor's extensions (argument 1, where it has them) and portably (0),
// with the CRC-32 of the integrity tags for scale.
void BM_Sha256(benchmark::State& state) {
    const std::vector<std::uint8_t> data(16 << 20, 0x5A);
    const bool portable = state.range(0) == 0;
    for (auto _ : state) benchmark::DoNotOptimize(portable ? Sha256OfPortably(data) : Sha256Of(data));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(data.size()));
    state.SetLabel(portable ? "portable" : Sha256UsesProcessorExtensions() ? "SHA extensions" : "portable (no extensions)");
}

void BM_Crc32(benchmark::State& state) {
    const std::vector<std::uint8_t> data(16 << 20, 0x5A);
    for (auto _ : state) benchmark::DoNotOptimize(Crc32(data));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(data.size()));
}

void CorpusArgs(benchmark::internal::Benchmark* b) {
    for (std::size_t i = 0; i < Corpora().size(); ++i) b->Arg(static_cast<std::int64_t>(i));
}

BENCHMARK(BM_DecodeChainLimit)->Apply(CorpusArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode)->Apply(CorpusArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Encode)->Apply(CorpusArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sha256)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Crc32)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qarv::bench
