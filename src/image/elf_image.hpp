#pragma once
// The headers of an ELF file (32 or 64 bits, either byte order) as far as a
// program carrying an archive needs them: where its file image ends, past
// the ELF header, both header tables and every section and segment that has
// file data. Every field is hostile: sums in 64 bits, checked against the file.
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/byte_source.hpp"

namespace qarv {

// Whether the file starts with the ELF magic.
[[nodiscard]] bool IsElfFile(platform::ByteSource& file);
// Where the image ends; none when the file is no ELF file or its headers
// point outside it.
[[nodiscard]] std::optional<std::uint64_t> ElfImageEnd(platform::ByteSource& file);

struct ElfSection {
    std::uint64_t Offset = 0;  // of its data in the file
    std::uint64_t Size = 0;
};
// The section named `name` that has file data lying inside the file; none
// when there is no such section or the headers do not hold together.
[[nodiscard]] std::optional<ElfSection> FindElfSection(platform::ByteSource& file, std::string_view name);

}  // namespace qarv
