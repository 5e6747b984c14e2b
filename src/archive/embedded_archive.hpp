#pragma once
// An archive carried inside a program file: a loader followed by the archive,
// written by `qarv create --sfx`. The archive starts where the program's own
// file image ends, as its headers describe it (PE: the end of the last
// section's raw data; ELF: the end of the last header table, section or
// segment). Data appended after the archive, such as the certificate table
// that Authenticode signing adds, does not move it, and nothing is ever
// found by scanning the file.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/byte_source.hpp"

namespace qarv {

// Where the program image described by the file's PE or ELF headers ends;
// none when the file is neither, or its headers point outside the file.
// Every header field is treated as hostile: sums are done in 64 bits and
// checked against the file's size.
[[nodiscard]] std::optional<std::uint64_t> ProgramImageEnd(platform::ByteSource& file);

// The offset of the archive inside a program file: the image end, when the
// bytes there start a plausible archive (a record count above zero that the
// rest of the file can hold, and a first record whose fields check out).
// None for a plain archive, a program without one, or a file that cannot be read.
[[nodiscard]] std::optional<std::int64_t> FindEmbeddedArchive(platform::ByteSource& file);
[[nodiscard]] std::optional<std::int64_t> FindEmbeddedArchive(const std::string& path);

}  // namespace qarv
