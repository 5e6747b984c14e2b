#pragma once
// The data the benchmarks run on: QARV_BENCH_FILE when set, otherwise a
// deterministic generated corpus of text-like, binary-like and run-heavy data.
#include <cstdint>
#include <string>
#include <vector>

namespace qarv::bench {

struct Corpus {
    std::string name;
    std::vector<std::uint8_t> data;
};

const std::vector<Corpus>& Corpora();

}  // namespace qarv::bench
