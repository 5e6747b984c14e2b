#include "archive/format/cmp_TFileHeaders.hpp"

#include <algorithm>
#include <cstring>

#include "archive/format/EQK.hpp"
#include "archive/format/archive_format.hpp"
#include "util/strings.hpp"

namespace qarv {

void TFileHeader::ReadFromStream(TStream& Stream) {
    if (Stream.Read(FHeaderRec.Bytes.data(), TFileHeaderRec::kSize) < TFileHeaderRec::kSize)
        throw EQKFHCannotReadHeaders();
    FLoaded = true;
}

bool TFileHeader::IsValid() const {
    return !IsBlank(FHeaderRec.ShortStringView(TFileHeaderRec::kFileName, TFileHeaderRec::kFileNameRoom));
}

void TFileHeader::FillFileStats(TlzhFileStats& Stats) const {
    Stats.FileName = FHeaderRec.FileName();
    Stats.OriginalSize = FHeaderRec.OriginalSize();
    Stats.FileBytesDone = 0;
    Stats.FilePercent = 0;
    Stats.CompressedSize = FHeaderRec.CompressedSize();
    Stats.FileDone = false;
    Stats.FileRatio = Percent(Stats.CompressedSize, Stats.OriginalSize);
    Stats.Header = FHeaderRec;
    Stats.WrittenPath.clear();
}

std::unique_ptr<std::int32_t[]> FreeSlots(std::size_t room) {
    auto slots = std::make_unique_for_overwrite<std::int32_t[]>(room);
    std::memset(slots.get(), 0xFF, room * sizeof(std::int32_t));  // -1 in every slot
    return slots;
}

TFileHeaders::~TFileHeaders() { Clear(); }

TFileHeader TFileHeaders::GetFileHeaders(std::int32_t Index) const {
    if (Index < 0 || Index > Count() - 1)
        throw Exception("GetFileHeaders--module cmp_TFileHeaders--Create constructor");
    const KeptEntry kept = Kept(Index);
    TFileHeader header;
    header.FLoaded = (kept.Flags & kLoaded) != 0;
    std::uint8_t* bytes = header.FHeaderRec.Bytes.data();
    std::memcpy(bytes, kept.Fixed.data(), kHeadBytes);
    std::memcpy(bytes + TFileHeaderRec::kNextHeader, kept.Fixed.data() + kHeadBytes, kMiddleBytes);
    header.FHeaderRec.SetFileName(TextAt(kept.NameAt, kept.NameLength));
    header.FHeaderRec.SetFileVersion(TextAt(kept.VersionAt, kept.VersionLength));
    return header;
}

std::string_view TFileHeaders::FileNameOf(std::int32_t Index) const noexcept {
    const KeptEntry kept = Kept(Index);
    return TextAt(kept.NameAt, kept.NameLength);
}

TFileHeaders::Extent TFileHeaders::ExtentOf(std::int32_t Index) const noexcept {
    static_assert(TFileHeaderRec::kLastOffset + 4 <= kHeadBytes && TFileHeaderRec::kLastVolume < kHeadBytes);
    static_assert(TFileHeaderRec::kFirstVolume < TFileHeaderRec::kFileVersion);
    const KeptEntry kept = Kept(Index);
    // The head bytes sit at their record offsets, the middle ones after them.
    const auto middle = [&kept](std::size_t offset) {
        return static_cast<std::int32_t>(Le32(&kept.Fixed[kHeadBytes + offset - TFileHeaderRec::kNextHeader]));
    };
    Extent extent;
    extent.OriginalSize = middle(TFileHeaderRec::kOriginalSize);
    extent.CompressedSize = middle(TFileHeaderRec::kCompressedSize);
    extent.DataOffset = middle(TFileHeaderRec::kDataOffset);
    extent.LastOffset = static_cast<std::int32_t>(Le32(&kept.Fixed[TFileHeaderRec::kLastOffset]));
    extent.FirstVolume = kept.Fixed[kHeadBytes + TFileHeaderRec::kFirstVolume - TFileHeaderRec::kNextHeader];
    extent.LastVolume = kept.Fixed[TFileHeaderRec::kLastVolume];
    return extent;
}

void TFileHeaders::AddNamesTo(NameList& List) const {
    List.reserve(List.size() + static_cast<std::size_t>(Count()));
    for (std::int32_t i = 0; i < Count(); ++i) {
        const KeptEntry kept = Kept(i);
        List.PushShared(FText, kept.NameAt, kept.NameLength);
    }
}

void TFileHeaders::Add(std::unique_ptr<TFileHeader>&& Header) {
    if (!Header || !Header->IsValid()) throw EQKFHInvalidNewFileHeader();
    AddRecord(Header->FHeaderRec, Header->FLoaded);
    Header.reset();
}

void TFileHeaders::AddRecord(const TFileHeaderRec& Rec, bool Loaded) {
    KeptEntry kept{};
    kept.Flags = Loaded ? kLoaded : 0;
    const std::string_view name = Rec.ShortStringView(TFileHeaderRec::kFileName, TFileHeaderRec::kFileNameRoom);
    const std::string_view version =
        Rec.ShortStringView(TFileHeaderRec::kFileVersion, TFileHeaderRec::kFileVersionRoom);
    // Places are 32 bits: the texts' store is full only for a directory of
    // some 25 million entries, and one that claims more is refused.
    if (!FText) FText = std::make_shared<std::vector<std::uint8_t>>();
    const auto keep = [this](std::string_view text) {
        const std::size_t place = FText->size();
        if (place + text.size() > UINT32_MAX) throw EQKFHCannotReadHeaders();
        FText->resize(place + text.size());
        if (!text.empty()) std::memcpy(FText->data() + place, text.data(), text.size());
        return static_cast<std::uint32_t>(place);
    };
    std::memcpy(kept.Fixed.data(), Rec.Bytes.data(), kHeadBytes);
    std::memcpy(kept.Fixed.data() + kHeadBytes, Rec.Bytes.data() + TFileHeaderRec::kNextHeader, kMiddleBytes);
    kept.NameLength = static_cast<std::uint8_t>(name.size());
    kept.NameAt = keep(name);
    kept.VersionLength = static_cast<std::uint8_t>(version.size());
    // The members of a product mostly carry one version: kept once.
    const KeptEntry before = Count() > 0 ? Kept(Count() - 1) : KeptEntry{};
    if (Count() > 0 && TextAt(before.VersionAt, before.VersionLength) == version)
        kept.VersionAt = before.VersionAt;
    else
        kept.VersionAt = keep(version);
    const std::size_t at = FList.size();
    FList.resize(at + sizeof kept);
    std::memcpy(FList.data() + at, &kept, sizeof kept);
    FOriginalSum += Rec.OriginalSize();
    FCompressedSum += Rec.CompressedSize();
}

void TFileHeaders::Clear() noexcept {
    FList = {};
    // A list may still name what the directory kept (AddNamesTo): it keeps
    // those texts, and the directory starts a store of its own.
    if (FText.use_count() > 1)
        FText.reset();
    else if (FText)
        FText->clear();
    FOriginalSum = 0;
    FCompressedSum = 0;
    FNameSlots.reset();
    FNameRoom = 0;
    FIndexed = 0;
}

void TFileHeaders::IndexNewNames() const {
    const auto count = static_cast<std::size_t>(Count());
    if (FIndexed == count) return;
    const std::size_t wanted = count + count / 2 + 1;
    if (FNameRoom < wanted) {
        // Grown by doubling, every entry placed anew in order.
        std::size_t room = 16;
        while (room < wanted) room *= 2;
        FNameSlots = FreeSlots(room);
        FNameRoom = room;
        FIndexed = 0;
    }
    const std::size_t mask = FNameRoom - 1;
    for (; FIndexed < count; ++FIndexed) {
        const std::string_view name = FileNameOf(static_cast<std::int32_t>(FIndexed));
        for (std::size_t slot = FoldedNameHash(name) & mask;; slot = (slot + 1) & mask) {
            std::int32_t& held = FNameSlots[slot];
            if (held < 0) {
                held = static_cast<std::int32_t>(FIndexed);
                break;
            }
            // A later entry of a name already there: the first one answers.
            if (SameName(FileNameOf(held), name)) break;
        }
    }
}

std::int32_t TFileHeaders::IndexOfFile(std::string_view Name) const {
    // Entries are placed in order and a name keeps the slot of its first
    // entry: the answer is the linear rule's, the first SameName-equal one.
    IndexNewNames();
    if (FNameRoom == 0) return -1;
    const std::string_view wanted = Name.substr(0, Name.find(kLookupNameEnd));
    const std::size_t mask = FNameRoom - 1;
    for (std::size_t slot = FoldedNameHash(wanted) & mask;; slot = (slot + 1) & mask) {
        const std::int32_t held = FNameSlots[slot];
        if (held < 0) return -1;
        if (SameName(FileNameOf(held), wanted)) return held;
    }
}

std::int32_t TFileHeaders::IndexOfExactFile(std::string_view Name) const {
    const std::int32_t first = IndexOfFile(Name);
    if (first < 0) return first;
    // Only names that differ in letter case alone get past the first entry:
    // the scan is rare and short.
    const std::string_view wanted = Name.substr(0, Name.find(kLookupNameEnd));
    for (std::int32_t i = first; i < Count(); ++i)
        if (FileNameOf(i) == wanted) return i;
    return first;
}

void TFileHeaders::SumTotals(TlzhFileStats& Stats) const noexcept {
    Stats.TotalCompressed = Saturate32(FCompressedSum);
    Stats.TotalOriginal = Saturate32(FOriginalSum);
}

void TFileHeaders::InitTotals(TlzhFileStats& Stats) const noexcept {
    Stats.TotalBytesDone = 0;
    Stats.TotalPercent = 0;
    Stats.FileDone = false;
    SumTotals(Stats);
    Stats.TotalRatio = Percent(Stats.TotalCompressed, Stats.TotalOriginal);
}

}  // namespace qarv
