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
    FNameIndex.clear();
    FIndexed = 0;
}

std::int32_t TFileHeaders::IndexOfFile(std::string_view Name) const {
    // Folding is the whole of the equality rule (same length, a-z folded,
    // nothing else), so equal keys are exactly SameName-equal names, and
    // try_emplace keeping the first index gives the linear rule's answer.
    for (; FIndexed < FList.size(); ++FIndexed)
        FNameIndex.try_emplace(FoldName(FList[FIndexed]->FHeaderRec.FileName()), static_cast<std::int32_t>(FIndexed));
    const auto found = FNameIndex.find(FoldName(GetToken(Name, 1, kLookupNameEnd)));
    return found == FNameIndex.end() ? -1 : found->second;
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
