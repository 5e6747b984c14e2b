/*
 * Computes SHA-256 over input that arrives in pieces of any size. Update gathers bytes into
 * 64-byte blocks and hands them to one of two interchangeable compression routines, which advance
 * the eight state words. Between calls block_ holds the 0 to 63 bytes not yet compressed, and
 * length_ counts all bytes for the padding. Final sends the padding through Update, reads the
 * digest from the state and resets the object.
 */
#include "util/sha256.hpp"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define QARV_SHA256_X86 1
#endif

namespace qarv {
namespace {

constexpr std::array<std::uint32_t, 8> kInitialState = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                        0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// The alignment is required by the aligned loads from this table in CompressWithExtensions.
alignas(16) constexpr std::uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// n must lie in 1..31, since a shift by 32 is undefined.
constexpr std::uint32_t Rotr(std::uint32_t x, int n) noexcept { return (x >> n) | (x << (32 - n)); }

std::uint32_t Be32(const std::uint8_t* p) noexcept {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// The compression function as the standard writes it, one block after another.
void CompressPortable(std::uint32_t* state, const std::uint8_t* data, std::size_t blocks) noexcept {
    for (; blocks > 0; --blocks, data += 64) {
        std::uint32_t w[64];
        for (int i = 0; i < 16; ++i) w[i] = Be32(data + 4 * i);
        // Expands the 16 words of the block to 64; each new word needs those 2, 7, 15 and 16
        // places back, so the order is fixed.
        for (int i = 16; i < 64; ++i) {
            const std::uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const std::uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
        std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
        for (int i = 0; i < 64; ++i) {
            const std::uint32_t t1 = h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRound[i] + w[i];
            const std::uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            // The assignments run from h down to a so that each variable is read before it is
            // overwritten; e must take d + t1 before d becomes c.
            h = g, g = f, f = e, e = d + t1, d = c, c = b, b = a, a = t1 + t2;
        }
        state[0] += a, state[1] += b, state[2] += c, state[3] += d;
        state[4] += e, state[5] += f, state[6] += g, state[7] += h;
    }
}

#ifdef QARV_SHA256_X86
// The SHA extensions keep the state as two vectors, ABEF and CDGH, and do
// four rounds per pair of sha256rnds2; the message schedule is sha256msg1/2
// with one alignr. Each group of four rounds below: add the round constants,
// two rounds, swap halves, two more rounds, and extend the schedule.
__attribute__((target("sha,sse4.1"))) void CompressWithExtensions(std::uint32_t* state, const std::uint8_t* data,
                                                                    std::size_t blocks) noexcept {
    // Reverses the bytes within each 32-bit lane, because the message words are big-endian; the
    // order of the words stays as loaded.
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    // The letters in these notes name the lanes from highest to lowest, so state[0], which is A,
    // comes last.
    __m128i tmp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0]));  // DCBA
    __m128i state1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4]));  // HGFE
    tmp = _mm_shuffle_epi32(tmp, 0xB1);           // CDAB
    state1 = _mm_shuffle_epi32(state1, 0x1B);     // EFGH
    __m128i state0 = _mm_alignr_epi8(tmp, state1, 8);  // ABEF
    state1 = _mm_blend_epi16(state1, tmp, 0xF0);       // CDGH

    for (; blocks > 0; --blocks, data += 64) {
        const __m128i abefSave = state0, cdghSave = state1;
        __m128i msg[4];
        for (int i = 0; i < 4; ++i)
            msg[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * i)), byteSwap);
        for (int group = 0; group < 16; ++group) {
            // msg is a ring of four vectors: on entry this one holds W[4 * group] to W[4 * group +
            // 3], and it is overwritten with the words 16 places on.
            __m128i& m = msg[group & 3];
            __m128i words = _mm_add_epi32(m, _mm_load_si128(reinterpret_cast<const __m128i*>(&kRound[4 * group])));
            // Two rounds turn the old ABEF into the new CDGH, so the result goes into state1 and
            // the two variables swap roles. The second call swaps them back.
            state1 = _mm_sha256rnds2_epu32(state1, state0, words);
            // The instruction reads only the low two words, so the upper two are moved down for
            // the next two rounds.
            words = _mm_shuffle_epi32(words, 0x0E);
            state0 = _mm_sha256rnds2_epu32(state0, state1, words);
            // The schedule for four groups on: W[t] = s1(W[t-2]) + W[t-7] +
            // s0(W[t-15]) + W[t-16].
            if (group < 12) {
                // Groups 0 to 11 produce W[16] to W[63]; the last four groups need no further
                // words. The alignr below joins two neighbouring vectors one word in, which yields
                // W[t-7] to W[t-4].
                __m128i& next = msg[(group + 1) & 3];
                __m128i& after = msg[(group + 3) & 3];
                m = _mm_sha256msg1_epu32(m, next);
                m = _mm_add_epi32(m, _mm_alignr_epi8(after, msg[(group + 2) & 3], 4));
                // Has to come last: the upper two new words depend on the lower two, which this
                // instruction computes itself.
                m = _mm_sha256msg2_epu32(m, after);
            }
        }
        state0 = _mm_add_epi32(state0, abefSave);
        state1 = _mm_add_epi32(state1, cdghSave);
    }

    // Undoes the lane order from the start, so that state has the same layout as after
    // CompressPortable. tmp must survive until the alignr, which takes F and E from it.
    tmp = _mm_shuffle_epi32(state0, 0x1B);        // FEBA
    state1 = _mm_shuffle_epi32(state1, 0xB1);     // DCHG
    state0 = _mm_blend_epi16(tmp, state1, 0xF0);  // DCBA
    state1 = _mm_alignr_epi8(state1, tmp, 8);     // HGFE
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), state0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), state1);
}

bool ProcessorHasExtensions() noexcept {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    // These flags are taken out now because the next query overwrites ecx. SSSE3 is needed for the
    // byte shuffle and alignr, SSE4.1 for the blend.
    const bool sse41 = (ecx & (1u << 19)) != 0, ssse3 = (ecx & (1u << 9)) != 0;
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
    return sse41 && ssse3 && (ebx & (1u << 29)) != 0;
}
#endif

using Compress = void (*)(std::uint32_t*, const std::uint8_t*, std::size_t) noexcept;

Compress ChosenCompress() noexcept {
#ifdef QARV_SHA256_X86
    // A local static is initialised once, even when several threads arrive together, so the
    // processor is queried a single time.
    static const Compress chosen = ProcessorHasExtensions() ? CompressWithExtensions : CompressPortable;
    return chosen;
#else
    return CompressPortable;
#endif
}

}  // namespace

Sha256::Sha256() noexcept : state_(kInitialState) {}

Sha256::Sha256(bool portable) noexcept : state_(kInitialState), portable_(portable) {}

void Sha256::Update(std::span<const std::uint8_t> data) noexcept {
    if (data.empty()) return;  // an empty span may hold no pointer to copy from
    length_ += data.size();
    const Compress compress = portable_ ? CompressPortable : ChosenCompress();
    // A started block must be completed before newer bytes are compressed. With 10 bytes held and
    // 150 given, 54 complete the block, 64 are compressed straight from the caller's memory and 32
    // are kept.
    if (filled_ > 0) {
        const std::size_t n = std::min(data.size(), block_.size() - filled_);
        std::memcpy(block_.data() + filled_, data.data(), n);
        filled_ += n;
        data = data.subspan(n);
        // Still short of a block: the bytes wait in block_, and the state is unchanged.
        if (filled_ < block_.size()) return;
        compress(state_.data(), block_.data(), 1);
        filled_ = 0;
    }
    const std::size_t whole = data.size() / 64;
    if (whole > 0) compress(state_.data(), data.data(), whole);
    data = data.subspan(whole * 64);
    if (!data.empty()) std::memcpy(block_.data(), data.data(), data.size());
    filled_ = data.size();
}

Sha256Digest Sha256::Final() noexcept {
    // The padding: 0x80, zeros up to 56 bytes into a block, the bit length
    // big-endian.
    const std::uint64_t bits = length_ * 8;
    // 72 bytes cover the longest case: 56 bytes held need 64 bytes of padding and 8 of length.
    std::array<std::uint8_t, 72> tail{};
    tail[0] = 0x80;
    // The length must end a block. With 55 bytes held, the single 0x80 byte fits before it; with
    // 56, the padding runs on into a second block.
    const std::size_t padding = (filled_ < 56 ? 56 : 120) - filled_;
    for (int i = 0; i < 8; ++i) tail[padding + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
    // The bit count was taken before this call, since Update adds the padding to length_.
    // Afterwards no partial block is left and state_ is final.
    Update({tail.data(), padding + 8});
    Sha256Digest digest{};
    for (std::size_t i = 0; i < 8; ++i)
        for (std::size_t j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<std::uint8_t>(state_[i] >> (24 - 8 * j));
    *this = Sha256(portable_);
    return digest;
}

// filled_ starts at 0, so a length that is not a multiple of 64 would give a wrong digest.
// Resuming at 128 and adding 10 bytes pads with a length of 138 * 8 = 1104 bits.
Sha256 Sha256::Resume(const ChainState& state, std::uint64_t length) noexcept {
    Sha256 hash;
    hash.state_ = state;
    hash.length_ = length;
    return hash;
}

Sha256Digest Sha256Of(std::span<const std::uint8_t> data) noexcept {
    Sha256 hash;
    hash.Update(data);
    return hash.Final();
}

Sha256Digest Sha256OfPortably(std::span<const std::uint8_t> data) noexcept {
    Sha256 hash(true);
    hash.Update(data);
    return hash.Final();
}

std::string ToHex(const Sha256Digest& digest) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : digest) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

// Reports the choice for the process; an object constructed as portable does not change it.
bool Sha256UsesProcessorExtensions() noexcept {
#ifdef QARV_SHA256_X86
    return ChosenCompress() == CompressWithExtensions;
#else
    return false;
#endif
}

}  // namespace qarv
