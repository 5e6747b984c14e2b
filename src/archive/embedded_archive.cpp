#include "archive/embedded_archive.hpp"

#include <algorithm>
#include <array>

#include "archive/TFileHeaderRec.hpp"
#include "archive/archive_format.hpp"
#include "archive/cmp_TFileHeaders.hpp"
#include "version/pe_image.hpp"

namespace qarv {
namespace {

using platform::ByteSource;

// ELF: identification, then class-dependent field offsets.
constexpr std::array<std::uint8_t, 4> kElfMagic = {0x7F, 'E', 'L', 'F'};
constexpr std::uint8_t kElfClass32 = 1, kElfClass64 = 2;
constexpr std::uint8_t kElfLittleEndian = 1, kElfBigEndian = 2;
constexpr std::uint32_t kElfNoBits = 8;  // SHT_NOBITS: a section without file data

struct ElfLayout {
    std::uint64_t HeaderSize;
    std::uint64_t PhOff, ShOff, PhEntSize, PhNum, ShEntSize, ShNum;  // field offsets in the header
    std::uint64_t WordSize;                                          // 4 or 8
    std::uint64_t SegOffset, SegFileSize;                            // in a program header
    std::uint64_t SecType, SecOffset, SecSize;                       // in a section header
};
constexpr ElfLayout kElf32{52, 0x1C, 0x20, 0x2A, 0x2C, 0x2E, 0x30, 4, 4, 0x10, 4, 0x10, 0x14};
constexpr ElfLayout kElf64{64, 0x20, 0x28, 0x36, 0x38, 0x3A, 0x3C, 8, 8, 0x20, 4, 0x18, 0x20};

// The end of [offset, offset + size) when it lies inside the file.
[[nodiscard]] std::optional<std::uint64_t> EndInside(std::uint64_t offset, std::uint64_t size,
                                                     std::uint64_t fileSize) noexcept {
    if (offset > fileSize || size > fileSize - offset) return std::nullopt;
    return offset + size;
}

class Reader {
public:
    Reader(ByteSource& file, bool bigEndian) : FFile(file), FBigEndian(bigEndian) {}

    // An unsigned integer of `width` bytes (1, 2, 4 or 8) at `offset`.
    [[nodiscard]] std::optional<std::uint64_t> Read(std::uint64_t offset, std::uint64_t width) {
        std::array<std::uint8_t, 8> bytes{};
        if (width > bytes.size() || !FFile.ReadAt(offset, std::span(bytes.data(), static_cast<std::size_t>(width)))) return std::nullopt;
        std::uint64_t value = 0;
        for (std::uint64_t i = 0; i < width; ++i) {
            const std::uint64_t byte = bytes[static_cast<std::size_t>(FBigEndian ? i : width - 1 - i)];
            value = value << 8 | byte;
        }
        return value;
    }

private:
    ByteSource& FFile;
    bool FBigEndian;
};

std::optional<std::uint64_t> ElfImageEnd(ByteSource& file, const std::array<std::uint8_t, 6>& ident) {
    if (ident[4] != kElfClass32 && ident[4] != kElfClass64) return std::nullopt;
    if (ident[5] != kElfLittleEndian && ident[5] != kElfBigEndian) return std::nullopt;
    const ElfLayout& layout = ident[4] == kElfClass64 ? kElf64 : kElf32;
    const std::uint64_t size = file.Size();
    Reader in(file, ident[5] == kElfBigEndian);

    auto end = EndInside(0, layout.HeaderSize, size);
    if (!end) return std::nullopt;
    // One table (program or section headers): its own bytes, then each entry's data.
    const auto table = [&](std::uint64_t offField, std::uint64_t entSizeField, std::uint64_t numField,
                           std::uint64_t typeAt, std::uint64_t offsetAt, std::uint64_t sizeAt) -> bool {
        const auto offset = in.Read(offField, layout.WordSize);
        const auto entrySize = in.Read(entSizeField, 2);
        const auto count = in.Read(numField, 2);
        if (!offset || !entrySize || !count) return false;
        if (*count == 0) return true;
        // An entry smaller than the fields read from it is malformed.
        if (*entrySize < sizeAt + layout.WordSize) return false;
        const auto tableEnd = EndInside(*offset, *entrySize * *count, size);
        if (!tableEnd) return false;
        if (*tableEnd > *end) end = tableEnd;
        for (std::uint64_t i = 0; i < *count; ++i) {
            const std::uint64_t entry = *offset + i * *entrySize;
            if (typeAt != 0) {
                const auto type = in.Read(entry + typeAt, 4);
                if (!type) return false;
                if (*type == kElfNoBits) continue;
            }
            const auto dataOffset = in.Read(entry + offsetAt, layout.WordSize);
            const auto dataSize = in.Read(entry + sizeAt, layout.WordSize);
            if (!dataOffset || !dataSize) return false;
            const auto dataEnd = EndInside(*dataOffset, *dataSize, size);
            if (!dataEnd) return false;
            if (*dataEnd > *end) end = dataEnd;
        }
        return true;
    };
    if (!table(layout.PhOff, layout.PhEntSize, layout.PhNum, 0, layout.SegOffset, layout.SegFileSize)) return std::nullopt;
    if (!table(layout.ShOff, layout.ShEntSize, layout.ShNum, layout.SecType, layout.SecOffset, layout.SecSize))
        return std::nullopt;
    return end;
}

constexpr auto kFirstRecord = static_cast<std::uint64_t>(kDirectoryStart);
// Signing places the certificate table last; its offset is a file offset.
constexpr std::uint32_t kPeCertificateDirectory = 4;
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

// Where the bytes that may hold an archive end: the file's end, or the start
// of the certificate table that signing appended behind it.
std::uint64_t AppendedDataEnd(ByteSource& file, std::uint64_t imageEnd) {
    const std::uint64_t size = file.Size();
    const std::optional<PeImage> pe = PeImage::Read(file);
    if (!pe) return size;
    const std::optional<PeDataDirectory> certificates = pe->DataDirectory(kPeCertificateDirectory);
    if (!certificates || certificates->Size == 0) return size;
    const std::uint64_t at = certificates->Rva;  // a file offset, for this directory alone
    return at >= imageEnd && at <= size ? at : size;
}

// The whole directory from `start`, read as ReadHeaders reads it (records
// chained by their NextHeader fields), with each member's data inside the
// `room` bytes of volume 1 that the file holds.
bool DirectoryIsWhole(ByteSource& file, std::uint64_t start, std::uint64_t room, std::int32_t count) {
    std::uint64_t offset = kFirstRecord;
    for (std::int32_t i = 0; i < count; ++i) {
        TFileHeaderRec record;
        if (!EndInside(offset, TFileHeaderRec::kSize, room) || !file.ReadAt(start + offset, record.Bytes)) return false;
        if (!RecordFieldsCheckOut(record)) return false;
        if (record.FirstVolume() <= 1) {
            const auto dataOffset = static_cast<std::uint64_t>(record.DataOffset());
            const std::uint64_t inVolume1 =
                record.LastVolume() == record.FirstVolume() ? static_cast<std::uint64_t>(record.CompressedSize()) : 0;
            if (!EndInside(dataOffset, inVolume1, room)) return false;
        }
        if (i + 1 == count) break;
        // A negative NextHeader cannot name a place in volume 1.
        if (record.NextHeader() < 0) return false;
        offset = static_cast<std::uint64_t>(record.NextHeader());
    }
    return true;
}

}  // namespace

bool StartsPlausibleArchive(ByteSource& file, std::uint64_t start, bool emptyAllowed) {
    const std::uint64_t size = file.Size();
    if (!EndInside(start, kFirstRecord, size)) return false;
    const auto room = static_cast<std::int64_t>(size - start);
    std::array<std::uint8_t, 4> countBytes{};
    if (!file.ReadAt(start, countBytes)) return false;
    const auto count = static_cast<std::int32_t>(Le32(countBytes.data()));
    if (count == 0) return emptyAllowed;
    if (count < 0 || count > MaxDirectoryRecords(room)) return false;

    TFileHeaderRec record;
    if (!EndInside(start + kFirstRecord, TFileHeaderRec::kSize, size)) return false;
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
    if (EndInside(kFirstRecord, TFileHeaderRec::kSize, room) && file.ReadAt(start + kFirstRecord, first.Bytes) &&
        !RecordFieldsCheckOut(first))
        return EmbeddedArchiveKind::Foreign;
    if (count > MaxDirectoryRecords(static_cast<std::int64_t>(room))) return EmbeddedArchiveKind::Damaged;
    return DirectoryIsWhole(file, start, room, count) ? EmbeddedArchiveKind::Whole : EmbeddedArchiveKind::Damaged;
}

}  // namespace

std::optional<std::uint64_t> ProgramImageEnd(ByteSource& file) {
    std::array<std::uint8_t, 6> ident{};
    if (!file.ReadAt(0, ident)) return std::nullopt;
    if (std::equal(kElfMagic.begin(), kElfMagic.end(), ident.begin())) return ElfImageEnd(file, ident);
    const std::optional<PeImage> pe = PeImage::Read(file);
    return pe ? pe->ImageEnd() : std::nullopt;
}

EmbeddedArchiveSearch LocateEmbeddedArchive(ByteSource& file) {
    const auto imageEnd = ProgramImageEnd(file);
    if (!imageEnd) return {};
    const std::uint64_t end = AppendedDataEnd(file, *imageEnd);
    const bool signedFile = end < file.Size();
    if (end == *imageEnd || (signedFile && end - *imageEnd < kCertificateAlignment)) return {};
    // A whole archive is also plausible at its start, by the rule for named files.
    EmbeddedArchiveKind kind = Classify(file, *imageEnd, end);
    if (kind == EmbeddedArchiveKind::Whole && !StartsPlausibleArchive(file, *imageEnd, false))
        kind = EmbeddedArchiveKind::Damaged;
    return {kind, static_cast<std::int64_t>(*imageEnd)};
}

EmbeddedArchiveSearch LocateEmbeddedArchive(const std::string& path) {
    platform::FileSource file(path);
    return LocateEmbeddedArchive(file);
}

std::optional<std::int64_t> FindEmbeddedArchive(ByteSource& file) {
    const EmbeddedArchiveSearch found = LocateEmbeddedArchive(file);
    if (found.Kind != EmbeddedArchiveKind::Whole) return std::nullopt;
    return found.Offset;
}

std::optional<std::int64_t> FindEmbeddedArchive(const std::string& path) {
    platform::FileSource file(path);
    return FindEmbeddedArchive(file);
}

}  // namespace qarv
