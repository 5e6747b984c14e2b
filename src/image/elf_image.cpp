/*
 * Checks an ELF file's headers against the size of the file and answers from them where the image
 * ends or where a named section's data lies. Both questions go through one walk: the
 * identification bytes choose a field layout and a byte order, then the program table and the
 * section table are visited, and the first range outside the file makes the walk fail. The section
 * search compares names after that walk has succeeded, since its own reads rely on the tables
 * having been checked.
 */
#include "image/elf_image.hpp"

#include <algorithm>
#include <array>

#include "util/bounds.hpp"

namespace qarv {
namespace {

using platform::ByteSource;

// ELF: identification, then class-dependent field offsets.
constexpr std::array<std::uint8_t, 4> kMagic = {0x7F, 'E', 'L', 'F'};
constexpr std::uint8_t kElfClass32 = 1, kElfClass64 = 2;
constexpr std::uint8_t kElfLittleEndian = 1, kElfBigEndian = 2;
constexpr std::uint32_t kElfNoBits = 8;  // SHT_NOBITS: a section without file data

// Header fields count from the start of the file, segment and section fields from the start of
// their own table entry. The two constants below fill the members by position, so a change of
// order here must be made there too.
struct ElfLayout {
    std::uint64_t HeaderSize;
    std::uint64_t PhOff, ShOff, PhEntSize, PhNum, ShEntSize,
        ShNum;                                  // field offsets in the header
    std::uint64_t WordSize;                     // 4 or 8
    std::uint64_t SegOffset, SegFileSize;       // in a program header
    std::uint64_t SecType, SecOffset, SecSize;  // in a section header
    std::uint64_t ShStrNdx;                     // the section names' section, in the header
};
constexpr ElfLayout kElf32{52, 0x1C, 0x20, 0x2A, 0x2C, 0x2E, 0x30, 4, 4, 0x10, 4, 0x10, 0x14, 0x32};
constexpr ElfLayout kElf64{64, 0x20, 0x28, 0x36, 0x38, 0x3A, 0x3C, 8, 8, 0x20, 4, 0x18, 0x20, 0x3E};
// Longer section names are not looked at.
constexpr std::uint64_t kMaxSectionName = 64;

// Keeps a reference to the file, which must outlive the reader.
class Reader {
public:
    Reader(ByteSource& file, bool bigEndian) : file_(file), bigEndian_(bigEndian) {}

    // An unsigned integer of `width` bytes (1, 2, 4 or 8) at `offset`.
    [[nodiscard]] std::optional<std::uint64_t> Read(std::uint64_t offset, std::uint64_t width) {
        std::array<std::uint8_t, 8> bytes{};
        // The width is tested first, so the span never reaches past the eight-byte array.
        if (width > bytes.size() || !file_.ReadAt(offset, std::span(bytes.data(), static_cast<std::size_t>(width)))) return std::nullopt;
        std::uint64_t value = 0;
        for (std::uint64_t i = 0; i < width; ++i) {
            // The most significant byte is taken first in either order. With width 2, the
            // little-endian bytes 34 12 are visited at index 1, then 0, and give 0x1234.
            const std::uint64_t byte = bytes[static_cast<std::size_t>(bigEndian_ ? i : width - 1 - i)];
            value = value << 8 | byte;
        }
        return value;
    }

private:
    ByteSource& file_;
    bool bigEndian_;
};

// Expects the magic to be checked already; what matters here is byte 4, the class, and byte 5, the
// byte order.
std::optional<std::uint64_t> ElfEnd(ByteSource& file, const std::array<std::uint8_t, 6>& ident) {
    if (ident[4] != kElfClass32 && ident[4] != kElfClass64) return std::nullopt;
    if (ident[5] != kElfLittleEndian && ident[5] != kElfBigEndian) return std::nullopt;
    const ElfLayout& layout = ident[4] == kElfClass64 ? kElf64 : kElf32;
    const std::uint64_t size = file.Size();
    Reader in(file, ident[5] == kElfBigEndian);

    // The end starts behind the ELF header and is only ever raised, so the order of tables and
    // data in the file does not matter.
    auto end = RangeEndInside(0, layout.HeaderSize, size);
    if (!end) return std::nullopt;
    // One table (program or section headers): its own bytes, then each entry's
    // data.
    const auto table = [&](std::uint64_t offField, std::uint64_t entSizeField, std::uint64_t numField,
                           std::uint64_t typeAt, std::uint64_t offsetAt, std::uint64_t sizeAt) -> bool {
        const auto offset = in.Read(offField, layout.WordSize);
        const auto entrySize = in.Read(entSizeField, 2);
        const auto count = in.Read(numField, 2);
        if (!offset || !entrySize || !count) return false;
        // An empty table is accepted before its offset and entry size are looked at, as they
        // describe nothing then.
        if (*count == 0) return true;
        // An entry smaller than the fields read from it is malformed.
        if (*entrySize < sizeAt + layout.WordSize) return false;
        // Both factors are 16-bit fields, so the product cannot overflow 64 bits.
        const auto tableEnd = RangeEndInside(*offset, *entrySize * *count, size);
        if (!tableEnd) return false;
        if (*tableEnd > *end) end = tableEnd;
        for (std::uint64_t i = 0; i < *count; ++i) {
            const std::uint64_t entry = *offset + i * *entrySize;
            // A typeAt of 0 marks the program headers, whose type is not looked at. It cannot be
            // mistaken for a real position, because the section type lies at 4 in both layouts.
            if (typeAt != 0) {
                const auto type = in.Read(entry + typeAt, 4);
                if (!type) return false;
                // Such a section may state a large size that takes no room in the file; counting
                // it would reject the file or move the end too far.
                if (*type == kElfNoBits) continue;
            }
            const auto dataOffset = in.Read(entry + offsetAt, layout.WordSize);
            const auto dataSize = in.Read(entry + sizeAt, layout.WordSize);
            if (!dataOffset || !dataSize) return false;
            const auto dataEnd = RangeEndInside(*dataOffset, *dataSize, size);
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

}  // namespace

std::optional<ElfSection> FindElfSection(ByteSource& file, std::string_view name) {
    std::array<std::uint8_t, 6> ident{};
    // The name must be shorter than the candidate buffer, which also has to take the terminating
    // zero: 63 characters are the limit.
    if (name.size() >= kMaxSectionName || !file.ReadAt(0, ident) ||
        !std::equal(kMagic.begin(), kMagic.end(), ident.begin()))
        return std::nullopt;
    // Only headers that hold together as a whole are searched.
    if (!ElfEnd(file, ident)) return std::nullopt;
    const ElfLayout& layout = ident[4] == kElfClass64 ? kElf64 : kElf32;
    Reader in(file, ident[5] == kElfBigEndian);
    const auto offset = in.Read(layout.ShOff, layout.WordSize);
    const auto entrySize = in.Read(layout.ShEntSize, 2);
    const auto count = in.Read(layout.ShNum, 2);
    const auto names = in.Read(layout.ShStrNdx, 2);
    // This also refuses a file without sections, as no index is below a count of 0.
    if (!offset || !entrySize || !count || !names || *names >= *count) return std::nullopt;
    // Index must be below the section count. The entries then lie in the table that the walk has
    // found to be inside the file.
    const auto field = [&](std::uint64_t index, std::uint64_t at, std::uint64_t width) {
        return in.Read(*offset + index * *entrySize + at, width);
    };
    const auto namesOffset = field(*names, layout.SecOffset, layout.WordSize);
    const auto namesSize = field(*names, layout.SecSize, layout.WordSize);
    if (!namesOffset || !namesSize) return std::nullopt;
    std::array<std::uint8_t, kMaxSectionName> candidate{};
    for (std::uint64_t i = 0; i < *count; ++i) {
        const auto nameAt = field(i, 0, 4);
        const auto type = field(i, layout.SecType, 4);
        // An entry that cannot match is passed over and the search goes on.
        if (!nameAt || !type || *type == kElfNoBits || *nameAt >= *namesSize) continue;
        // The name and its terminating zero, inside the names' section.
        const std::uint64_t room = std::min<std::uint64_t>(*namesSize - *nameAt, name.size() + 1);
        // A name cut off by the end of the names' section cannot match: with 100 bytes of names, a
        // start at 96 and a wanted name of 5 characters, 4 bytes remain where 6 are needed.
        if (room != name.size() + 1) continue;
        if (!file.ReadAt(*namesOffset + *nameAt, std::span(candidate.data(), static_cast<std::size_t>(room)))) continue;
        // Without the test for the zero, a search for ".text" would also accept ".text2".
        if (candidate[name.size()] != 0 || !std::equal(name.begin(), name.end(), candidate.begin())) continue;
        const auto dataOffset = field(i, layout.SecOffset, layout.WordSize);
        const auto dataSize = field(i, layout.SecSize, layout.WordSize);
        if (!dataOffset || !dataSize) return std::nullopt;
        // The first section of that name decides, even if others follow.
        return ElfSection{*dataOffset, *dataSize};
    }
    return std::nullopt;
}

bool IsElfFile(ByteSource& file) {
    std::array<std::uint8_t, 4> magic{};
    return file.ReadAt(0, magic) && magic == kMagic;
}

std::optional<std::uint64_t> ElfImageEnd(ByteSource& file) {
    std::array<std::uint8_t, 6> ident{};
    if (!file.ReadAt(0, ident) || !std::equal(kMagic.begin(), kMagic.end(), ident.begin())) return std::nullopt;
    return ElfEnd(file, ident);
}

}  // namespace qarv
