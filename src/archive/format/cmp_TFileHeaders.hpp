#pragma once
// The archive's directory: one TFileHeader per 164-byte record of volume 1,
// in chain order, with the name lookup and the totals of the statistics.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "archive/format/TFileHeaderRec.hpp"
#include "archive/format/TlzhFileStats.hpp"
#include "util/TStream.hpp"
#include "util/name_list.hpp"

namespace qarv {

// One directory entry. Created zero-filled; FLoaded becomes true once a
// complete record has been read into it.
class TFileHeader {
public:
    // Reads the next 164 bytes of the stream into FHeaderRec; fewer raise
    // EQKFHCannotReadHeaders and FLoaded stays false.
    void ReadFromStream(TStream& Stream);
    // True when the stored name is not blank (codes 0 to 32 trimmed).
    [[nodiscard]] bool IsValid() const;
    // The per-file fields of a statistics record (WrittenPath emptied); the totals stay.
    void FillFileStats(TlzhFileStats& Stats) const;

    bool FLoaded = false;
    TFileHeaderRec FHeaderRec{};
};

class TFileHeaders {
public:
    TFileHeaders() = default;
    virtual ~TFileHeaders();
    TFileHeaders(const TFileHeaders&) = delete;
    TFileHeaders& operator=(const TFileHeaders&) = delete;

    [[nodiscard]] std::int32_t Count() const noexcept {
        return static_cast<std::int32_t>(FList.size() / sizeof(KeptEntry));
    }
    // The entry at Index, as it was added (a copy: the directory keeps its
    // entries compactly; see KeptEntry). Outside 0..Count-1 raises Exception.
    [[nodiscard]] TFileHeader GetFileHeaders(std::int32_t Index) const;
    // The stored name of the entry at Index (its record's FileName), valid
    // as long as the directory; Index must lie in 0..Count-1.
    [[nodiscard]] std::string_view FileNameOf(std::int32_t Index) const noexcept;
    // Where the data of the entry at Index lies and how large it is, read
    // off what the directory keeps without building the record: what the
    // callers that only weigh or place members need of it. Index must lie
    // in 0..Count-1.
    struct Extent {
        std::int32_t OriginalSize = 0;
        std::int32_t CompressedSize = 0;
        std::int32_t DataOffset = 0;
        std::int32_t LastOffset = 0;  // inclusive
        std::uint8_t FirstVolume = 0;
        std::uint8_t LastVolume = 0;
    };
    [[nodiscard]] Extent ExtentOf(std::int32_t Index) const noexcept;
    // Lists the stored name of every entry, in order, where the directory
    // keeps it: 8 bytes a member, the names' bytes shared with the directory
    // (and kept for the list should the directory be read anew).
    void AddNamesTo(NameList& List) const;
    // Takes the entry when it is valid (Header is emptied). Otherwise raises
    // EQKFHInvalidNewFileHeader and Header still owns it.
    void Add(std::unique_ptr<TFileHeader>&& Header);
    // Releases every entry; FReserved keeps its value.
    void Clear() noexcept;
    // Index of the first entry whose whole stored name equals the part of
    // Name before its first ';' (a-z folded onto A-Z only, same length);
    // -1 when none does.
    [[nodiscard]] std::int32_t IndexOfFile(std::string_view Name) const;
    // Among the entries IndexOfFile would match, the first whose stored name
    // is Name byte for byte; IndexOfFile's answer when none is.
    [[nodiscard]] std::int32_t IndexOfExactFile(std::string_view Name) const;
    // Replaces the contents with the directory of volume 1.
    void ReadDirectory(TStream& Stream);
    // Resets the progress fields and sets the totals and TotalRatio.
    void InitTotals(TlzhFileStats& Stats) const noexcept;
    // Sets TotalCompressed and TotalOriginal only.
    void SumTotals(TlzhFileStats& Stats) const noexcept;

    std::uint8_t FReserved = 0;  // the byte at offset 4 of volume 1; no meaning to the reader

private:
    // One entry as kept: a large archive's directory costs about its names'
    // length plus 48 bytes an entry, not a heap object each. The record's
    // bytes around the name and version fields are kept as they are, the two
    // texts in FText: the record comes back as SetFileName and SetFileVersion
    // write it (a length beyond a field's room cut to the room, the bytes
    // past the text zero; no reader looks at those).
    static constexpr std::size_t kHeadBytes = TFileHeaderRec::kFileName;
    static constexpr std::size_t kMiddleBytes = TFileHeaderRec::kFileVersion - TFileHeaderRec::kNextHeader;
    struct KeptEntry {
        std::array<std::uint8_t, kHeadBytes + kMiddleBytes> Fixed;
        std::uint8_t NameLength;
        std::uint8_t VersionLength;
        std::uint8_t Flags;
        std::uint32_t NameAt;     // the name in FText
        std::uint32_t VersionAt;  // the version text in FText
    };
    static constexpr std::uint8_t kLoaded = 1;  // the entry's FLoaded
    void AddRecord(const TFileHeaderRec& Rec, bool Loaded);

    // The entries' bytes one after another, as the texts are kept: the
    // loaders then carry no vector code of its own for them.
    std::vector<std::uint8_t> FList;
    [[nodiscard]] KeptEntry Kept(std::int32_t Index) const noexcept {
        KeptEntry kept;
        std::memcpy(&kept, FList.data() + static_cast<std::size_t>(Index) * sizeof kept, sizeof kept);
        return kept;
    }
    SharedText FText;  // made with the first entry
    [[nodiscard]] std::string_view TextAt(std::uint32_t Place, std::size_t Length) const noexcept {
        return {reinterpret_cast<const char*>(FText->data()) + Place, Length};
    }
    // Sums kept as entries are added: the totals then cost nothing per
    // call, which keeps a host's GetFileStats loop over every entry linear.
    // 64-bit, so they are exact; the statistics fields saturate at the
    // signed 32-bit limits (see SumTotals).
    std::int64_t FOriginalSum = 0;
    std::int64_t FCompressedSum = 0;
    // Name index behind IndexOfFile: an open-addressed table of the first
    // entry of each name (-1 where a slot is free), placed by FoldedNameHash,
    // with room for half as many entries again (rounded up to a power of
    // two) so that a walk always meets a free slot soon; extended lazily
    // over entries added since the last lookup.
    // (A table of our own: std::unordered_map would bring libstdc++'s
    // prime-sized rehashing into the loader.)
    mutable std::unique_ptr<std::int32_t[]> FNameSlots;
    mutable std::size_t FNameRoom = 0;
    mutable std::size_t FIndexed = 0;
    void IndexNewNames() const;
};

// `room` slots of an open-addressed table of entries, each free (-1).
[[nodiscard]] std::unique_ptr<std::int32_t[]> FreeSlots(std::size_t room);

// The largest record count ReadDirectory accepts for a volume 1 of
// `volumeSize` bytes (see the definition for the reasoning).
[[nodiscard]] std::int64_t MaxDirectoryRecords(std::int64_t volumeSize) noexcept;

}  // namespace qarv
