#include "archive/format/cmp_TFileHeaders.hpp"

#include "archive/format/EQK.hpp"
#include "archive/format/archive_format.hpp"
#include "util/strings.hpp"

namespace qarv {

void TFileHeader::ReadFromStream(TStream& Stream) {
    if (Stream.Read(FHeaderRec.Bytes.data(), TFileHeaderRec::kSize) < TFileHeaderRec::kSize)
        throw EQKFHCannotReadHeaders();
    FLoaded = true;
}

bool TFileHeader::IsValid() const { return !IsBlank(FHeaderRec.FileName()); }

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

TFileHeaders::~TFileHeaders() { Clear(); }

const TFileHeader& TFileHeaders::GetFileHeaders(std::int32_t Index) const {
    if (Index < 0 || Index > Count() - 1)
        throw Exception("GetFileHeaders--module cmp_TFileHeaders--Create constructor");
    return *FList[static_cast<std::size_t>(Index)];
}

void TFileHeaders::Add(std::unique_ptr<TFileHeader>&& Header) {
    if (!Header || !Header->IsValid()) throw EQKFHInvalidNewFileHeader();
    const TFileHeaderRec& rec = Header->FHeaderRec;
    FList.push_back(std::move(Header));
    FOriginalSum += rec.OriginalSize();
    FCompressedSum += rec.CompressedSize();
}

void TFileHeaders::Clear() noexcept {
    FList.clear();
    FOriginalSum = 0;
    FCompressedSum = 0;
    FNameSlots.clear();
    FIndexed = 0;
}

void TFileHeaders::IndexNewNames() const {
    if (FIndexed == FList.size()) return;
    if (FNameSlots.size() < 2 * FList.size()) {
        // Grown by doubling, every entry placed anew in order.
        std::size_t room = 16;
        while (room < 2 * FList.size()) room *= 2;
        FNameSlots.assign(room, -1);
        FIndexed = 0;
    }
    const std::size_t mask = FNameSlots.size() - 1;
    for (; FIndexed < FList.size(); ++FIndexed) {
        const std::string name = FList[FIndexed]->FHeaderRec.FileName();
        for (std::size_t slot = FoldedNameHash(name) & mask;; slot = (slot + 1) & mask) {
            std::int32_t& held = FNameSlots[slot];
            if (held < 0) {
                held = static_cast<std::int32_t>(FIndexed);
                break;
            }
            // A later entry of a name already there: the first one answers.
            if (SameName(FList[static_cast<std::size_t>(held)]->FHeaderRec.FileName(), name)) break;
        }
    }
}

std::int32_t TFileHeaders::IndexOfFile(std::string_view Name) const {
    // Entries are placed in order and a name keeps the slot of its first
    // entry: the answer is the linear rule's, the first SameName-equal one.
    IndexNewNames();
    if (FNameSlots.empty()) return -1;
    const std::string wanted = GetToken(Name, 1, kLookupNameEnd);
    const std::size_t mask = FNameSlots.size() - 1;
    for (std::size_t slot = FoldedNameHash(wanted) & mask;; slot = (slot + 1) & mask) {
        const std::int32_t held = FNameSlots[slot];
        if (held < 0) return -1;
        if (SameName(FList[static_cast<std::size_t>(held)]->FHeaderRec.FileName(), wanted)) return held;
    }
}

std::int32_t TFileHeaders::IndexOfExactFile(std::string_view Name) const {
    const std::int32_t first = IndexOfFile(Name);
    if (first < 0) return first;
    // Only names that differ in letter case alone get past the first entry:
    // the scan is rare and short.
    const std::string_view wanted = Name.substr(0, Name.find(kLookupNameEnd));
    for (std::size_t i = static_cast<std::size_t>(first); i < FList.size(); ++i)
        if (FList[i]->FHeaderRec.FileName() == wanted) return static_cast<std::int32_t>(i);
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
