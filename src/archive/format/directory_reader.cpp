// Reading the directory of volume 1: a signed 32-bit count at offset 0, a
// reserved byte at 4, then `count` records of 164 bytes, the first at
// kDirectoryStart and each further one where the previous record's
// NextHeader points.
#include <array>

#include "archive/format/EQK.hpp"
#include "archive/format/read_window.hpp"
#include "archive/format/archive_format.hpp"
#include "archive/format/cmp_TFileHeaders.hpp"
#include "archive/format/directory_chain.hpp"

namespace qarv {
namespace {

// Chains may point backwards and revisit records, so the count alone does
// not bound the work: a count of 2,000,000,000 whose chain loops on one
// record would otherwise allocate some 400 GB of entries. A directory written
// record by record needs 164 bytes of volume 1 per record, so a volume of S
// bytes holds at most (S - 5) / 164 distinct records. On top of that we
// allow kRevisitAllowance records that reuse bytes already counted (chains
// pointing back, as in a directory that lists one record twice). Memory is
// then bounded by about 1.5 times the volume's size plus ~1 MB, and a count
// above the bound is refused before any record is read.
constexpr std::int64_t kRevisitAllowance = 4096;

std::int32_t ReadInt32(TStream& stream, bool& complete) {
    std::array<std::uint8_t, 4> bytes{};
    complete = stream.Read(bytes.data(), bytes.size()) == bytes.size();
    return static_cast<std::int32_t>(Le32(bytes.data()));
}

}  // namespace

std::int64_t MaxDirectoryRecords(std::int64_t volumeSize) noexcept {
    const std::int64_t room = volumeSize > kDirectoryStart ? volumeSize - kDirectoryStart : 0;
    return room / static_cast<std::int64_t>(TFileHeaderRec::kSize) + kRevisitAllowance;
}

void TFileHeaders::ReadDirectory(TStream& Stream) {
    Clear();
    ReadWindow window(Stream);
    window.Seek(0);
    bool complete = false;
    const std::int32_t count = ReadInt32(window, complete);
    if (!complete) throw EQKFHCannotReadHeaderCount();
    std::uint8_t reserved = 0;
    if (window.Read(&reserved, 1) != 1) throw EQKFHCannotReadHeaderCount();
    FReserved = reserved;
    if (count <= 0) return;
    if (count > MaxDirectoryRecords(window.Size())) throw EQKFHCannotReadHeaders();
    // Room for every entry at once, so that reading copies none, up to a
    // million: a count that the chain then belies costs at most that much.
    constexpr std::int32_t kMostReserved = 1 << 20;
    FList.reserve(static_cast<std::size_t>(count < kMostReserved ? count : kMostReserved) * sizeof(KeptEntry));
    TFileHeader entry;
    const bool whole = WalkDirectoryChain(count, [&](std::int64_t at) -> std::optional<std::int64_t> {
        if (!window.Seek(at)) return std::nullopt;
        entry.ReadFromStream(window);
        if (!entry.IsValid()) throw EQKFHInvalidNewFileHeader();
        AddRecord(entry.FHeaderRec, true);
        return entry.FHeaderRec.NextHeader();
    });
    if (!whole) throw EQKFHCannotReadHeaders();
}

}  // namespace qarv
