#include "codec/cmp_TQarvStreamCompress.hpp"

#include <string>

#include "util/Exception.hpp"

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

void TQarvStreamCompress::DecodeFastGroups() noexcept {
    // Hot loop. The only dependent chain is table load -> output byte ->
    // next context, so everything else is kept off it: the literal is loaded
    // speculatively, the select is a mask rather than a branch (flag bits of
    // real data are unpredictable), and the store back into the table is
    // unconditional (for a predicted byte it rewrites the same value). Since
    // a masked literal and a masked table byte never share a set bit, the
    // next context is ((last << 7) ^ literal) ^ (table byte & mask): only an
    // and and an xor follow the load on the chain.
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
            // Eight literals, common in incompressible stretches: no byte
            // waits for a table load, so the chain is cut altogether.
            for (int i = 0; i < 8; ++i) {
                const unsigned value = in[pos + i];
                table[context] = static_cast<std::uint8_t>(value);
                dst[i] = static_cast<std::uint8_t>(value);
                context = (last << 7) ^ value;
                last = value;
            }
            pos += 8;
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
