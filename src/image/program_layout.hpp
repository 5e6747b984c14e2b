#pragma once
// Where a program file's own image ends and what follows it, read once per
// file from its PE or ELF headers: the place where a single-file setup's
// archive starts, and where the bytes that may hold it end (the file's end,
// or the start of the certificate table that signing appends to a Windows
// program). Nothing is ever found by scanning the file.
#include <cstdint>
#include <optional>

#include "platform/byte_source.hpp"

namespace qarv {

enum class ProgramKind : std::uint8_t { Windows, Linux };

struct ProgramLayout {
    ProgramKind Kind = ProgramKind::Windows;
    std::uint64_t ImageEnd = 0;     // past the headers and every section's (or segment's) file data
    std::uint64_t AppendedEnd = 0;  // where what follows the image ends
    bool Signed = false;            // a certificate table follows the appended bytes
};

// None when the file is neither a PE nor an ELF program, or its headers
// point outside it. Every header field is hostile: sums in 64 bits, checked
// against the file's size.
[[nodiscard]] std::optional<ProgramLayout> ReadProgramLayout(platform::ByteSource& file);

// The image end alone.
[[nodiscard]] std::optional<std::uint64_t> ProgramImageEnd(platform::ByteSource& file);

}  // namespace qarv
