#include "util/crc32.hpp"

#include <array>

#include "util/little_endian.hpp"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define QARV_CRC32_X86 1
#endif

namespace qarv {
namespace {

// Slicing by eight: eight table lookups retire eight input bytes, so the
// checksum keeps up with the decoder instead of doubling its cost.
using Tables = std::array<std::array<std::uint32_t, 256>, 8>;

// Made at the first use rather than stored: 8 KiB of tables computed in a
// few microseconds cost nothing at run time, while stored they would weigh on
// the loader program, whose size is kept small for downloads.
void FillTables(Tables& t) noexcept {
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[0][i] = c;
    }
    for (std::size_t i = 0; i < 256; ++i)
        for (std::size_t s = 1; s < 8; ++s) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
}

// Zero-initialised storage at namespace scope (the one kind of object that
// goes to .bss and takes no room in a Windows program file), filled once: a
// table initialised in its definition would be computed by the compiler and
// stored after all.
Tables tables;

const Tables& TheTables() noexcept {
    [[maybe_unused]] static const bool filled = (FillTables(tables), true);
    return tables;
}

// The table loop over the bit-inverted running value.
std::uint32_t TableCrc(const std::uint8_t* p, std::size_t n, std::uint32_t crc) noexcept {
    const Tables& t = TheTables();
    while (n >= 8) {
        const std::uint32_t lo = crc ^ Le32(p);
        crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^
              t[4][lo >> 24] ^ t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
        p += 8;
        n -= 8;
    }
    while (n--) crc = t[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
    return crc;
}

#ifdef QARV_CRC32_X86
// Folding with carry-less multiplies: four 128-bit lanes are each carried
// 512 bits on by one multiply with x^(512+-32) mod P per half, so a 64-byte
// step costs eight multiplies and no table load; the lanes are then folded
// into one, to 64 bits, and Barrett-reduced to the 32-bit remainder. The
// constants are powers of x modulo the reflected polynomial (and floor(x^64
// / P) for the reduction), bit-reflected as the data is.
__attribute__((target("pclmul,sse4.1"))) inline __m128i Load(const std::uint8_t* at) noexcept {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// One lane carried on by the distance `k` is for, and the next 16 bytes added in.
__attribute__((target("pclmul,sse4.1"))) inline __m128i Fold(__m128i lane, __m128i k, __m128i next) noexcept {
    const __m128i low = _mm_clmulepi64_si128(lane, k, 0x00);
    const __m128i high = _mm_clmulepi64_si128(lane, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

// `n` is a multiple of 16, at least 64; `crc` is the inverted running value.
__attribute__((target("pclmul,sse4.1"))) std::uint32_t FoldedCrc(const std::uint8_t* p, std::size_t n,
                                                                 std::uint32_t crc) noexcept {
    const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);  // x^(4*128+32), x^(4*128-32)
    const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);  // x^(128+32), x^(128-32)
    const __m128i k5 = _mm_set_epi64x(0, 0x0163cd6124);               // x^64
    const __m128i poly = _mm_set_epi64x(0x01f7011641, 0x01db710641);  // mu, P

    __m128i x1 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x2 = Load(p + 16);
    __m128i x3 = Load(p + 32);
    __m128i x4 = Load(p + 48);
    p += 64;
    n -= 64;
    while (n >= 64) {
        x1 = Fold(x1, k1k2, Load(p));
        x2 = Fold(x2, k1k2, Load(p + 16));
        x3 = Fold(x3, k1k2, Load(p + 32));
        x4 = Fold(x4, k1k2, Load(p + 48));
        p += 64;
        n -= 64;
    }
    x1 = Fold(x1, k3k4, x2);
    x1 = Fold(x1, k3k4, x3);
    x1 = Fold(x1, k3k4, x4);
    while (n >= 16) {
        x1 = Fold(x1, k3k4, Load(p));
        p += 16;
        n -= 16;
    }
    // 128 bits to 64: the low half carried on by 64 bits onto the high half.
    const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k3k4, 0x10));
    // 64 bits to 32 plus 32 still to reduce.
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 4), _mm_clmulepi64_si128(_mm_and_si128(x1, low32), k5, 0x00));
    // Barrett: q = floor(low * mu), remainder = value - q * P.
    __m128i q = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), poly, 0x10);
    q = _mm_clmulepi64_si128(_mm_and_si128(q, low32), poly, 0x00);
    return static_cast<std::uint32_t>(_mm_extract_epi32(_mm_xor_si128(x1, q), 1));
}

bool ProcessorFolds() noexcept {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    return (ecx & (1u << 1)) != 0 && (ecx & (1u << 19)) != 0;  // PCLMULQDQ, SSE4.1
}
#endif

}  // namespace

std::uint32_t Crc32(std::span<const std::uint8_t> data, std::uint32_t crc) noexcept {
    const std::uint8_t* p = data.data();
    std::size_t n = data.size();
    crc = ~crc;
#ifdef QARV_CRC32_X86
    static const bool folds = ProcessorFolds();
    // Below a few blocks the tables are as fast and need no set-up.
    if (folds && n >= 64) {
        const std::size_t whole = n & ~std::size_t{15};
        crc = FoldedCrc(p, whole, crc);
        p += whole;
        n -= whole;
    }
#endif
    return ~TableCrc(p, n, crc);
}

std::uint32_t Crc32Portable(std::span<const std::uint8_t> data, std::uint32_t crc) noexcept {
    return ~TableCrc(data.data(), data.size(), ~crc);
}

}  // namespace qarv
