#pragma once
// The order-2 predictive byte decoder.
//
// A table remembers, for each context formed from the two previous output
// bytes, the byte that last followed it. The stream is a series of groups: a
// flag byte whose bit i (least significant first) says whether output byte i
// of the group is predicted from the table (1) or follows as a literal (0).
// There is no header, length or end mark: the stream ends with its input.
#include <array>
#include <cstdint>
#include <functional>

#include "util/TComponent.hpp"

namespace qarv {

inline constexpr int kQSKBufferSize = 8192;
inline constexpr int kContextCount = 32768;
using TQSKBuffer = std::array<std::uint8_t, kQSKBufferSize>;

class TQarvStreamCompress;

// Fills Buf from its start and sets BIB to the number of bytes placed there
// (1 to 8192), or to 0 when no input is left. On entry BIB holds the count the
// previous call delivered (0 on the first call of a run).
using TReadBufferEvent = std::function<void(TQarvStreamCompress& QSK, TQSKBuffer& Buf, std::int32_t& BIB)>;
// Takes the first BIB bytes of Buf: 8192 while decoding goes on, then once the
// remaining 1 to 8192. Never called with 0. The block is reused on return.
using TWriteBufferEvent = std::function<void(TQarvStreamCompress& QSK, TQSKBuffer& Buf, std::int32_t BIB)>;

// The context of the byte after (prior, last): the two history bytes overlap
// in bit 7, so (p, l) and (p ^ 0x01, l ^ 0x80) share one entry.
[[nodiscard]] constexpr unsigned QarvContext(unsigned prior, unsigned last) noexcept {
    return (prior << 7) ^ last;
}

class TQarvStreamCompress : public TComponent {
public:
    using TComponent::TComponent;

    // Decodes one complete stream: pulls input through OnReadBuffer until it
    // reports 0 and hands every decoded byte to OnWriteBuffer. Exceptions of
    // the handlers pass through unchanged; the next run starts afresh.
    void Decompress();

    TReadBufferEvent OnReadBuffer;
    TWriteBufferEvent OnWriteBuffer;

protected:
    void ResetTables() noexcept;
    // At the end of a run: clears what a short run set in the table, so
    // that the next ResetTables has nothing to do.
    void ClearShortRun() noexcept;
    // Takes the next input byte, refilling the block first when it is used up.
    [[nodiscard]] bool GetByte(std::uint8_t& byte);
    void PutByte(std::uint8_t byte);
    void FlushOutput();

    std::uint8_t FPriorByte = 0;
    std::uint8_t FLastByte = 0;
    alignas(64) std::array<std::uint8_t, kContextCount> FTable{};
    alignas(64) TQSKBuffer FInBuf{};
    alignas(64) TQSKBuffer FOutBuf{};
    std::int32_t FInCount = 0;
    std::int32_t FOutCount = 0;
    std::int32_t FInPos = 0;
    std::int32_t FBlocksOut = 0;  // output blocks handed over in this run
    bool FTableClear = false;     // the table is known to be all zero

private:
    // Decodes the groups that lie wholly inside the input block and fit the
    // output block, and stops where the careful per-byte path has to take over.
    void DecodeFastGroups() noexcept;
    // One group the careful way: every byte through GetByte/PutByte. False
    // when the input ran out inside the group.
    [[nodiscard]] bool DecodeGroup(std::uint8_t flag);
};

}  // namespace qarv
