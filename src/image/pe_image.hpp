#pragma once
// The headers of a Windows PE file (.exe or .dll, PE32 or PE32+): the one
// reader of them. The section table, the data directories, where an RVA lies
// in the file, where the file image ends, the checksum field, and whether the
// headers add up. The resource readers walk the resource section through it;
// the program layout finds what follows the image with it; the resource
// writer rewrites it.
//
// Every offset, size and count in the file is hostile: each is checked in
// 64-bit arithmetic against the structure that holds it and against the file
// before anything is read, and no answer ever points outside the file.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "image/pe_layout.hpp"
#include "platform/byte_source.hpp"

namespace qarv {

struct PeSection {
    std::uint32_t VirtualSize;
    std::uint32_t VirtualAddress;
    std::uint32_t SizeOfRawData;
    std::uint32_t PointerToRawData;
};

struct PeDataDirectory {
    std::uint32_t Rva;
    std::uint32_t Size;
};

class PeImage {
public:
    // The data directory of the resources.
    static constexpr std::uint32_t kResourceDirectory = pe_layout::kResourceDirectory;
    // The certificate table: the one data directory whose "RVA" is a file offset.
    static constexpr std::uint32_t kCertificateDirectory = pe_layout::kCertificateDirectory;

    // Reads "MZ", the PE signature, the file header, the optional header and
    // the section table; none when the source is not a PE file or any of
    // them lies outside it. The source must outlive the image.
    [[nodiscard]] static std::optional<PeImage> Read(platform::ByteSource& source);

    [[nodiscard]] std::span<const PeSection> Sections() const noexcept { return sections_; }

    // Entry `index` of the optional header's data directories; none when the
    // header is neither PE32 nor PE32+, or does not hold that entry.
    [[nodiscard]] std::optional<PeDataDirectory> DataDirectory(std::uint32_t index) const;

    // The file offset of [rva, rva + length): it must lie in the file data of
    // the first section whose data holds it (the zero-filled tail a section
    // may have in memory is not in the file), and inside the file.
    [[nodiscard]] std::optional<std::uint64_t> FileOffset(std::uint64_t rva, std::uint64_t length) const;
    // Fills all of `out` from `rva`, under the rules of FileOffset.
    [[nodiscard]] bool ReadRva(std::uint64_t rva, std::span<std::uint8_t> out) const;

    // Where the file image ends: past the section table and the file data of
    // every section, in whatever order they lie. None when a section's data
    // lies outside the file.
    [[nodiscard]] std::optional<std::uint64_t> ImageEnd() const;

    // Whether the file header marks the image a library (a .dll), which no
    // one can start as a program; false when the header cannot be read again.
    [[nodiscard]] bool IsLibrary() const;

    // The size of the file the image was read from.
    [[nodiscard]] std::uint64_t FileSize() const noexcept { return source_->Size(); }
    // Where the checksum field lies in the file; none when the optional
    // header is too short to hold it.
    [[nodiscard]] std::optional<std::uint64_t> ChecksumFieldOffset() const noexcept;

    // Where the headers lie in the file, for a writer that changes them.
    [[nodiscard]] std::uint64_t FileHeaderOffset() const noexcept { return fileHeaderOffset_; }
    [[nodiscard]] std::uint64_t OptionalHeaderOffset() const noexcept { return fileHeaderOffset_ + pe_layout::kFileHeaderSize; }
    [[nodiscard]] std::uint64_t SectionTableOffset() const noexcept { return OptionalHeaderOffset() + optionalHeader_.size(); }
    // Where the data directories begin inside the optional header; none when
    // it is neither PE32 nor PE32+.
    [[nodiscard]] std::optional<std::size_t> DirectoriesOffset() const;
    // A 32-bit field of the optional header at `offset`; 0 when the header is shorter.
    [[nodiscard]] std::uint32_t OptionalField32(std::size_t offset) const noexcept;

    // Why the image is no program that a writer may take apart and lay out
    // again; none when its headers add up: a PE32 or PE32+ optional header
    // with the resource and certificate directories, alignments that are
    // powers of two, the section table inside the headers and the headers
    // inside the file, every section's data inside the file and behind the
    // headers, sections in ascending order that do not overlap in memory,
    // SizeOfImage covering them, and the resource directory inside one section.
    [[nodiscard]] std::optional<std::string> Malformation() const;

private:
    explicit PeImage(platform::ByteSource& source) noexcept : source_(&source) {}

    platform::ByteSource* source_;
    std::vector<std::uint8_t> optionalHeader_;
    std::vector<PeSection> sections_;
    std::uint64_t fileHeaderOffset_ = 0;
    std::uint64_t headersEnd_ = 0;  // the end of the section table
};

}  // namespace qarv
