#include "archive/component/embedded_archive.hpp"

#include <algorithm>
#include <array>

#include "archive/format/TFileHeaderRec.hpp"
#include "archive/format/archive_format.hpp"
#include "archive/format/cmp_TFileHeaders.hpp"
#include "archive/format/directory_chain.hpp"
#include "image/program_layout.hpp"
#include "util/bounds.hpp"

namespace qarv {
namespace {

using platform::ByteSource;

constexpr auto kFirstRecord = static_cast<std::uint64_t>(kDirectoryStart);
// Signing pads the data before the certificate table to 8 bytes.
constexpr std::uint64_t kCertificateAlignment = 8;

// Fields of one record that any archive's record has, whatever its volume.
bool RecordFieldsCheckOut(const TFileHeaderRec& record) {
    const std::uint8_t nameLength = record.Bytes[TFileHeaderRec::kFileName];
    if (nameLength == 0 || nameLength > TFileHeaderRec::kFileNameRoom) return false;
    // A first volume of 0 stands for volume 1; its last volume is then 0 too,
    // the data lying wholly in volume 1.
    if (record.LastVolume() < record.FirstVolume() || (record.FirstVolume() == 0 && record.LastVolume() != 0)) return false;
    if (record.OriginalSize() < 0 || record.CompressedSize() < 0) return false;
    return record.FirstVolume() > 1 || record.DataOffset() >= static_cast<std::int32_t>(kFirstRecord);
}

// The whole directory from `start`, walked as the component walks it, with
// each member's data inside the `room` bytes of volume 1 that the file holds.
bool DirectoryIsWhole(ByteSource& file, std::uint64_t start, std::uint64_t room, std::int32_t count) {
    return WalkDirectoryChain(count, [&](std::int64_t at) -> std::optional<std::int64_t> {
        const auto offset = static_cast<std::uint64_t>(at);
        TFileHeaderRec record;
        if (!RangeEndInside(offset, TFileHeaderRec::kSize, room) || !file.ReadAt(start + offset, record.Bytes))
            return std::nullopt;
        if (!RecordFieldsCheckOut(record)) return std::nullopt;
        if (record.FirstVolume() <= 1) {
            const auto dataOffset = static_cast<std::uint64_t>(record.DataOffset());
            const std::uint64_t inVolume1 =
                record.LastVolume() == record.FirstVolume() ? static_cast<std::uint64_t>(record.CompressedSize()) : 0;
            if (!RangeEndInside(dataOffset, inVolume1, room)) return std::nullopt;
        }
        return record.NextHeader();
    });
}

}  // namespace

bool StartsPlausibleArchive(ByteSource& file, std::uint64_t start, bool emptyAllowed) {
    const std::uint64_t size = file.Size();
    if (!RangeEndInside(start, kFirstRecord, size)) return false;
    const auto room = static_cast<std::int64_t>(size - start);
    std::array<std::uint8_t, 4> countBytes{};
    if (!file.ReadAt(start, countBytes)) return false;
    const auto count = static_cast<std::int32_t>(Le32(countBytes.data()));
    if (count == 0) return emptyAllowed;
    if (count < 0 || count > MaxDirectoryRecords(room)) return false;

    TFileHeaderRec record;
    if (!RangeEndInside(start + kFirstRecord, TFileHeaderRec::kSize, size)) return false;
    if (!file.ReadAt(start + kFirstRecord, record.Bytes)) return false;
    if (!RecordFieldsCheckOut(record)) return false;
    // Data that starts in volume 1 starts inside it.
    return record.FirstVolume() != 1 || record.DataOffset() <= room;
}

namespace {

// What follows the image, when something does.
EmbeddedArchiveKind Classify(ByteSource& file, std::uint64_t start, std::uint64_t end) {
    const std::uint64_t room = end - start;
    // A cut within the count itself: too little to be anything but a cut archive.
    std::array<std::uint8_t, 4> countBytes{};
    if (room < countBytes.size()) return EmbeddedArchiveKind::Damaged;
    if (!file.ReadAt(start, countBytes)) return EmbeddedArchiveKind::Damaged;
    const auto count = static_cast<std::int32_t>(Le32(countBytes.data()));
    if (count <= 0 || count > MaxDirectoryRecords(kMaxArchiveVolumeSize)) return EmbeddedArchiveKind::Foreign;
    TFileHeaderRec first;
    if (RangeEndInside(kFirstRecord, TFileHeaderRec::kSize, room) && file.ReadAt(start + kFirstRecord, first.Bytes) &&
        !RecordFieldsCheckOut(first))
        return EmbeddedArchiveKind::Foreign;
    if (count > MaxDirectoryRecords(static_cast<std::int64_t>(room))) return EmbeddedArchiveKind::Damaged;
    return DirectoryIsWhole(file, start, room, count) ? EmbeddedArchiveKind::Whole : EmbeddedArchiveKind::Damaged;
}

}  // namespace

EmbeddedArchiveSearch LocateEmbeddedArchive(ByteSource& file) {
    const std::optional<ProgramLayout> layout = ReadProgramLayout(file);
    if (!layout) return {};
    const std::uint64_t imageEnd = layout->ImageEnd, end = layout->AppendedEnd;
    if (end == imageEnd || (layout->Signed && end - imageEnd < kCertificateAlignment)) return {};
    // A whole archive is also plausible at its start, by the rule for named files.
    EmbeddedArchiveKind kind = Classify(file, imageEnd, end);
    if (kind == EmbeddedArchiveKind::Whole && !StartsPlausibleArchive(file, imageEnd, false))
        kind = EmbeddedArchiveKind::Damaged;
    return {kind, static_cast<std::int64_t>(imageEnd)};
}

EmbeddedArchiveSearch LocateEmbeddedArchive(const std::string& path) {
    platform::FileSource file(path);
    return LocateEmbeddedArchive(file);
}

}  // namespace qarv
