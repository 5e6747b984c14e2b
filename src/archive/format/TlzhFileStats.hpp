#pragma once
// The statistics record handed to every statistics event and returned by
// GetFileStats, and the percentage rule behind its percent fields.
#include <cstdint>
#include <string>

#include "archive/format/TFileHeaderRec.hpp"

namespace qarv {

struct TlzhFileStats {
    std::uint8_t FilePercent = 0;      // FileBytesDone of CompressedSize
    std::int32_t FileBytesDone = 0;    // compressed bytes of the current file read so far
    std::string FileName;              // as stored in the record
    std::int32_t CompressedSize = 0;
    std::uint8_t FileRatio = 0;        // CompressedSize of OriginalSize
    std::int32_t OriginalSize = 0;
    TFileHeaderRec Header{};           // the current file's whole record
    // Where the current file was written (ExtractDirectory and its target
    // name), set once it is there: in the end-of-file OnStatus and in
    // OnAfterExtracting. Empty before, and for a file left in place or only tested.
    std::string WrittenPath;
    bool FileDone = false;             // true only inside the end-of-file OnStatus
    std::uint8_t TotalPercent = 0;     // TotalBytesDone of TotalCompressed
    std::int32_t TotalBytesDone = 0;
    std::int32_t TotalCompressed = 0;  // over every entry of the directory
    std::uint8_t TotalRatio = 0;       // TotalCompressed of TotalOriginal
    std::int32_t TotalOriginal = 0;

    friend bool operator==(const TlzhFileStats&, const TlzhFileStats&) = default;
};

// P(a, b): a / b * 100 in extended precision, rounded to nearest with halves
// to even (12.5 gives 12, 37.5 gives 38). A zero base, or a result that does
// not fit a signed 32-bit integer, gives 0. A result outside 0..255 that
// does not fault is clamped into the byte (a ratio of 300% shows as 255,
// a negative one as 0) rather than wrapped.
[[nodiscard]] std::uint8_t Percent(std::int32_t a, std::int32_t b) noexcept;

// Adds to a signed 32-bit counter, saturating at its limits: the counters
// of a directory whose sizes exceed 2 GiB stop at the limit instead of
// wrapping to negative progress.
void AddSaturated(std::int32_t& counter, std::int64_t amount) noexcept;
[[nodiscard]] std::int32_t Saturate32(std::int64_t value) noexcept;

}  // namespace qarv
