#pragma once
// Where the fields of a PE file's headers lie, for the one reader of them
// (pe_image, with the resource readers) and the one writer (resource_writer).
#include <cstddef>
#include <cstdint>

namespace qarv::pe_layout {

// DOS header: "MZ", and at 0x3C the file offset of the PE signature.
inline constexpr std::uint16_t kDosMagic = 0x5A4D;
inline constexpr std::size_t kDosPeOffsetField = 0x3C;
// "PE\0\0", followed by the 20-byte file header.
inline constexpr std::uint32_t kPeSignature = 0x00004550;
inline constexpr std::size_t kFileHeaderSize = 20;
inline constexpr std::size_t kFileNumberOfSections = 2;
inline constexpr std::size_t kFilePointerToSymbolTable = 8;
inline constexpr std::size_t kFileNumberOfSymbols = 12;
inline constexpr std::size_t kFileSizeOfOptionalHeader = 16;
inline constexpr std::size_t kFileCharacteristics = 18;
// The file header's flag of a library (a .dll), which Windows loads into a
// process but never starts as one.
inline constexpr std::uint16_t kFileDllFlag = 0x2000;
// Optional header: the same fields in PE32 and PE32+ up to the data
// directories, whose place its magic tells (NumberOfRvaAndSizes just before).
inline constexpr std::uint16_t kPe32Magic = 0x10B;
inline constexpr std::uint16_t kPe32PlusMagic = 0x20B;
inline constexpr std::size_t kOptSizeOfInitializedData = 8;
inline constexpr std::size_t kOptSectionAlignment = 32;
inline constexpr std::size_t kOptFileAlignment = 36;
inline constexpr std::size_t kOptSizeOfImage = 56;
inline constexpr std::size_t kOptSizeOfHeaders = 60;
inline constexpr std::size_t kOptCheckSum = 64;
inline constexpr std::size_t kPe32Directories = 96;
inline constexpr std::size_t kPe32PlusDirectories = 112;
inline constexpr std::size_t kDataDirectorySize = 8;
inline constexpr std::uint32_t kResourceDirectory = 2;
inline constexpr std::uint32_t kCertificateDirectory = 4;
// Section header, 40 bytes.
inline constexpr std::size_t kSectionHeaderSize = 40;
inline constexpr std::size_t kSectionVirtualSize = 8;
inline constexpr std::size_t kSectionVirtualAddress = 12;
inline constexpr std::size_t kSectionSizeOfRawData = 16;
inline constexpr std::size_t kSectionPointerToRawData = 20;
inline constexpr std::size_t kSectionCharacteristics = 36;

// Resource directory: a 16-byte header whose last two fields count the named
// and the numbered entries, then 8 bytes per entry: the name (a number, or
// with the high bit the offset of a counted UTF-16 text) and the target (with
// the high bit a subdirectory, else a data entry: RVA, size, code page,
// reserved). Offsets count from the root directory's start.
inline constexpr std::uint32_t kResourceDirectoryHeaderSize = 16;
inline constexpr std::size_t kResourceNamedEntriesField = 12;
inline constexpr std::size_t kResourceIdEntriesField = 14;
inline constexpr std::uint32_t kResourceEntrySize = 8;
inline constexpr std::uint32_t kResourceDataEntrySize = 16;
inline constexpr std::uint32_t kResourceHighBit = 0x8000'0000u;

// Resource types and names that the readers and the writer look for.
inline constexpr std::uint16_t kResourceIcon = 3;
inline constexpr std::uint16_t kResourceGroupIcon = 14;
inline constexpr std::uint16_t kResourceVersion = 16;
inline constexpr std::uint16_t kVersionResourceName = 1;

// `value` rounded up to a multiple of `alignment` (not 0), in 64 bits.
[[nodiscard]] constexpr std::uint64_t AlignUp(std::uint64_t value, std::uint64_t alignment) noexcept {
    return (value + alignment - 1) / alignment * alignment;
}

}  // namespace qarv::pe_layout
