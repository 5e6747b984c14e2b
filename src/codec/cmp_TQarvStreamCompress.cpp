#include "codec/cmp_TQarvStreamCompress.hpp"

#include <string>

#include "util/Exception.hpp"

// The small decoding loop (one form for every flag) in place of the fast one;
// always for a compiler without labels as values.
#ifndef QARV_COMPACT_DECODER
#define QARV_COMPACT_DECODER 0
#endif
#if !defined(__GNUC__)
#undef QARV_COMPACT_DECODER
#define QARV_COMPACT_DECODER 1
#endif

// The fast loop's pointers stay inside the blocks by its own bounds; checked
// for overflow, its thousands of accesses take clang minutes to compile.
#if defined(__clang__)
#define QARV_NO_POINTER_CHECKS __attribute__((no_sanitize("pointer-overflow")))
#else
#define QARV_NO_POINTER_CHECKS
#endif

namespace qarv {

void TQarvStreamCompress::ResetTables() noexcept {
    if (!FTableClear) FTable.fill(0);
    FTableClear = false;
    FBlocksOut = 0;
    FOutCount = 0;
    FPriorByte = 0;
    FLastByte = 0;
}

bool TQarvStreamCompress::GetByte(std::uint8_t& byte) {
    if (FInPos >= FInCount) {
        if (OnReadBuffer) {
            OnReadBuffer(*this, FInBuf, FInCount);
            // A count outside the block would let the fast path read past
            // FInBuf; refuse it before any byte is taken.
            if (FInCount < 0 || FInCount > kQSKBufferSize) {
                const std::int32_t bad = FInCount;
                FInCount = 0;
                throw Exception("The read handler reported " + std::to_string(bad) +
                                " bytes for a block of " + std::to_string(kQSKBufferSize));
            }
        }
        if (FInCount == 0) return false;
        FInPos = 0;
    }
    byte = FInBuf[static_cast<std::size_t>(FInPos++)];
    return true;
}

void TQarvStreamCompress::PutByte(std::uint8_t byte) {
    // A full block goes out only when one more byte arrives, so the last
    // block of a run is always handed over by FlushOutput.
    if (FOutCount >= kQSKBufferSize) {
        ++FBlocksOut;
        if (OnWriteBuffer) OnWriteBuffer(*this, FOutBuf, FOutCount);
        FOutCount = 0;
    }
    FOutBuf[static_cast<std::size_t>(FOutCount++)] = byte;
}

void TQarvStreamCompress::FlushOutput() {
    if (FOutCount != 0) {
        if (OnWriteBuffer) OnWriteBuffer(*this, FOutBuf, FOutCount);
        FOutCount = 0;
    }
}

bool TQarvStreamCompress::DecodeGroup(std::uint8_t flag) {
    for (unsigned bit = 0; bit < 8; ++bit) {
        const unsigned context = QarvContext(FPriorByte, FLastByte);
        std::uint8_t out;
        if (flag & (1u << bit)) {
            out = FTable[context];
        } else {
            if (!GetByte(out)) return false;
            FTable[context] = out;
        }
        PutByte(out);
        FPriorByte = FLastByte;
        FLastByte = out;
    }
    return true;
}

namespace {

// One group whose flag is known where the code is made. Each byte's kind is
// then fixed, so a literal takes no part in the chain of table loads: its
// value and the next context come from the input, and only a predicted byte
// waits for a load. Returns the literals taken.
template <unsigned Flag, unsigned Bit = 0, unsigned Taken = 0>
[[gnu::always_inline]] QARV_NO_POINTER_CHECKS inline unsigned DecodeGroupOf(const std::uint8_t* in, std::uint8_t* dst,
                                                     std::uint8_t* table, unsigned& last,
                                                     unsigned& context) noexcept {
    if constexpr (Bit == 8) {
        return Taken;
    } else {
        constexpr bool predicted = ((Flag >> Bit) & 1u) != 0;
        unsigned value;
        if constexpr (predicted) {
            value = table[context];
        } else {
            value = in[Taken];
            table[context] = static_cast<std::uint8_t>(value);
        }
        dst[Bit] = static_cast<std::uint8_t>(value);
        context = (last << 7) ^ value;
        last = value;
        return DecodeGroupOf<Flag, Bit + 1, Taken + (predicted ? 0 : 1)>(in, dst, table, last, context);
    }
}

}  // namespace

#if QARV_COMPACT_DECODER

void TQarvStreamCompress::DecodeFastGroups() noexcept {
    // The small form, for programs whose every kilobyte counts. The only
    // dependent chain is table load -> output byte -> next context, so
    // everything else is kept off it: the literal is loaded speculatively,
    // the select is a mask rather than a branch (flag bits of real data are
    // unpredictable), and the store back into the table is unconditional
    // (for a predicted byte it rewrites the same value). Since a masked
    // literal and a masked table byte never share a set bit, the next context
    // is ((last << 7) ^ literal) ^ (table byte & mask): only an and and an xor
    // follow the load on the chain, but every byte, literal or not, waits for
    // one.
    // A group needs at most 9 input bytes and 8 output slots; groups near the
    // block ends go through DecodeGroup, which keeps the event contract exact.
    const std::uint8_t* const in = FInBuf.data();
    std::uint8_t* const out = FOutBuf.data();
    std::uint8_t* const table = FTable.data();
    int pos = FInPos;
    const int count = FInCount;
    int produced = FOutCount;
    unsigned last = FLastByte;
    unsigned context = QarvContext(FPriorByte, last);

    while (count - pos >= 9 && produced <= kQSKBufferSize - 8) {
        const unsigned flag = in[pos++];
        std::uint8_t* dst = out + produced;
        if (flag == 0) {
            pos += static_cast<int>(DecodeGroupOf<0>(in + pos, dst, table, last, context));
            produced += 8;
            continue;
        }
#define QARV_DECODE_BIT(i)                                                            \
    {                                                                                 \
        const unsigned predicted = (flag >> (i)) & 1u;                                \
        const unsigned keep = 0u - predicted; /* all ones for a predicted byte */     \
        const unsigned literal = in[pos] & ~keep;                                     \
        const unsigned next = (last << 7) ^ literal;                                  \
        const unsigned fromTable = table[context] & keep;                             \
        const unsigned value = fromTable | literal;                                   \
        table[context] = static_cast<std::uint8_t>(value);                            \
        pos += static_cast<int>(predicted ^ 1u);                                      \
        dst[i] = static_cast<std::uint8_t>(value);                                    \
        context = next ^ fromTable;                                                   \
        last = value;                                                                 \
    }
        QARV_DECODE_BIT(0) QARV_DECODE_BIT(1) QARV_DECODE_BIT(2) QARV_DECODE_BIT(3)
        QARV_DECODE_BIT(4) QARV_DECODE_BIT(5) QARV_DECODE_BIT(6) QARV_DECODE_BIT(7)
#undef QARV_DECODE_BIT
        produced += 8;
    }

    FInPos = pos;
    FOutCount = produced;
    // The context is (prior << 7) ^ last with both bytes below 256, so the
    // prior byte is recovered from it exactly.
    FPriorByte = static_cast<std::uint8_t>((context ^ last) >> 7);
    FLastByte = static_cast<std::uint8_t>(last);
}

#else

[[gnu::flatten]] QARV_NO_POINTER_CHECKS void TQarvStreamCompress::DecodeFastGroups() noexcept {
    // Hot loop: a jump per group, on its flag, into code made for that flag
    // (DecodeGroupOf). The jump resolves as soon as the flag byte is read,
    // long before the chain of table loads reaches the group, so a
    // mispredicted one costs a refill of the front end that the chain hides,
    // and a literal costs the chain nothing. Each flag's code ends in a jump
    // of its own to the next group's (labels as values, which gcc and clang
    // know): a jump per flag is predicted from what followed that flag, and
    // its speed does not hang on where the code lands. One shared switch,
    // measured on one processor, ran from 2.05 to 2.5 s over 1.1 GB as
    // unrelated changes moved it by 16 bytes; this form, 2.05 s wherever it
    // lands. About a third faster on real data than the one form for all
    // flags, for some 50 KB of code.
    // A group needs at most 9 input bytes and 8 output slots; groups near the
    // block ends go through DecodeGroup, which keeps the event contract exact.
    const std::uint8_t* in = FInBuf.data() + FInPos;
    const std::uint8_t* const inEnd = FInBuf.data() + FInCount;
    std::uint8_t* dst = FOutBuf.data() + FOutCount;
    std::uint8_t* const dstLast = FOutBuf.data() + kQSKBufferSize - 8;
    std::uint8_t* const table = FTable.data();
    unsigned last = FLastByte;
    unsigned context = QarvContext(FPriorByte, last);

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
    // Each flag's code as its distance from the first, so that the table
    // needs no relocation.
#define QARV_TARGET(f) static_cast<int>(static_cast<const char*>(&&group_##f) - static_cast<const char*>(&&group_0x00)),
#define QARV_TARGETS_16(h)                                                                                   \
    QARV_TARGET(h##0) QARV_TARGET(h##1) QARV_TARGET(h##2) QARV_TARGET(h##3) QARV_TARGET(h##4)               \
    QARV_TARGET(h##5) QARV_TARGET(h##6) QARV_TARGET(h##7) QARV_TARGET(h##8) QARV_TARGET(h##9)               \
    QARV_TARGET(h##A) QARV_TARGET(h##B) QARV_TARGET(h##C) QARV_TARGET(h##D) QARV_TARGET(h##E) QARV_TARGET(h##F)
    static const int kGroupCode[256] = {
        QARV_TARGETS_16(0x0) QARV_TARGETS_16(0x1) QARV_TARGETS_16(0x2) QARV_TARGETS_16(0x3)
        QARV_TARGETS_16(0x4) QARV_TARGETS_16(0x5) QARV_TARGETS_16(0x6) QARV_TARGETS_16(0x7)
        QARV_TARGETS_16(0x8) QARV_TARGETS_16(0x9) QARV_TARGETS_16(0xA) QARV_TARGETS_16(0xB)
        QARV_TARGETS_16(0xC) QARV_TARGETS_16(0xD) QARV_TARGETS_16(0xE) QARV_TARGETS_16(0xF)};
#undef QARV_TARGETS_16
#undef QARV_TARGET

#define QARV_NEXT_GROUP                                                  \
    {                                                                    \
        if (inEnd - in < 9 || dst > dstLast) goto done;                  \
        goto *static_cast<const void*>(static_cast<const char*>(&&group_0x00) + kGroupCode[*in++]); \
    }
#define QARV_GROUP(f)                                                    \
    group_##f : in += DecodeGroupOf<f>(in, dst, table, last, context);   \
    dst += 8;                                                            \
    QARV_NEXT_GROUP
#define QARV_GROUPS_16(h)                                                                                 \
    QARV_GROUP(h##0) QARV_GROUP(h##1) QARV_GROUP(h##2) QARV_GROUP(h##3) QARV_GROUP(h##4) QARV_GROUP(h##5) \
    QARV_GROUP(h##6) QARV_GROUP(h##7) QARV_GROUP(h##8) QARV_GROUP(h##9) QARV_GROUP(h##A) QARV_GROUP(h##B) \
    QARV_GROUP(h##C) QARV_GROUP(h##D) QARV_GROUP(h##E) QARV_GROUP(h##F)
    QARV_NEXT_GROUP
    QARV_GROUPS_16(0x0) QARV_GROUPS_16(0x1) QARV_GROUPS_16(0x2) QARV_GROUPS_16(0x3)
    QARV_GROUPS_16(0x4) QARV_GROUPS_16(0x5) QARV_GROUPS_16(0x6) QARV_GROUPS_16(0x7)
    QARV_GROUPS_16(0x8) QARV_GROUPS_16(0x9) QARV_GROUPS_16(0xA) QARV_GROUPS_16(0xB)
    QARV_GROUPS_16(0xC) QARV_GROUPS_16(0xD) QARV_GROUPS_16(0xE) QARV_GROUPS_16(0xF)
#undef QARV_GROUPS_16
#undef QARV_GROUP
#undef QARV_NEXT_GROUP
#pragma GCC diagnostic pop
done:
    FInPos = static_cast<std::int32_t>(in - FInBuf.data());
    FOutCount = static_cast<std::int32_t>(dst - FOutBuf.data());
    // The context is (prior << 7) ^ last with both bytes below 256, so the
    // prior byte is recovered from it exactly.
    FPriorByte = static_cast<std::uint8_t>((context ^ last) >> 7);
    FLastByte = static_cast<std::uint8_t>(last);
}

#endif

void TQarvStreamCompress::Decompress() {
    ResetTables();
    FInPos = 1;  // makes the first GetByte ask the read handler, with BIB = 0
    FInCount = 0;
    std::uint8_t flag;
    while (GetByte(flag)) {
        if (!DecodeGroup(flag)) break;
        DecodeFastGroups();
    }
    ClearShortRun();
    FlushOutput();
}

void TQarvStreamCompress::ClearShortRun() noexcept {
    // A run that fits its one output block set no table entry but those of
    // the contexts along its output; clearing just those costs a fraction of
    // clearing the whole table, which a run of a few hundred bytes would
    // otherwise pay each time.
    constexpr std::int32_t kShortRun = 2048;
    if (FBlocksOut != 0 || FOutCount > kShortRun) return;
    unsigned prior = 0;
    unsigned last = 0;
    for (std::int32_t i = 0; i < FOutCount; ++i) {
        FTable[QarvContext(prior, last)] = 0;
        prior = last;
        last = FOutBuf[static_cast<std::size_t>(i)];
    }
    FTableClear = true;
}

}  // namespace qarv
