#pragma once
// What every fuzzer asserts with: a failed check names its file and line and
// aborts, which libFuzzer keeps as a crash input.
#include <cstdio>
#include <cstdlib>

namespace qarv::fuzz {

inline void Check(bool ok, const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
    if (ok) return;
    std::fprintf(stderr, "%s: check at line %d failed\n", file, line);
    std::abort();
}

}  // namespace qarv::fuzz
