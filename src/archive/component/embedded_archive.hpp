#pragma once
// An archive carried inside a program file that does not record it: a
// program made by `qarv create --sfx` before programs recorded their archive
// (loader_manifest.hpp), which the tool still reads; the loader never guesses.
// The archive starts where the program's own file image ends, as its headers describe it (PE: the end of the last
// section's raw data; ELF: the end of the last header table, section or
// segment). Data appended after the archive, such as the certificate table
// that Authenticode signing adds, does not move it, and nothing is ever
// found by scanning the file.
#include <cstdint>
#include <optional>
#include <string>

#include "image/program_layout.hpp"
#include "platform/byte_source.hpp"

namespace qarv {

// What follows a program's image. A download cut short keeps the start of
// its archive, so "something follows that starts like an archive but is not
// whole" is told apart from "nothing follows": the first is a damaged
// single-file setup, never a reason to look for another archive.
enum class EmbeddedArchiveKind : std::uint8_t {
    None,     // not a program, or nothing follows its image (a signature aside)
    Whole,    // an archive whose directory and data all lie in the file
    Damaged,  // bytes that start like an archive, but it is cut short or its directory is broken
    Foreign,  // bytes that do not start like an archive (another tool's data)
};
struct EmbeddedArchiveSearch {
    EmbeddedArchiveKind Kind = EmbeddedArchiveKind::None;
    std::int64_t Offset = 0;  // where the archive starts; for Whole and Damaged
};
// Every record of the directory is checked against the bytes that follow the
// image (up to a certificate table that signing appended): a plausible
// record count, each record's fields, and each member's data in volume 1.
[[nodiscard]] EmbeddedArchiveSearch LocateEmbeddedArchive(platform::ByteSource& file);
[[nodiscard]] EmbeddedArchiveSearch LocateEmbeddedArchive(const std::string& path);

// Whether the bytes from `start` begin like volume 1 of an archive: a record
// count the rest of the file can hold and a first record whose fields check
// out. An empty archive (a count of zero) only when `emptyAllowed`. The one
// rule by which both a program's archive and a named file are recognised.
[[nodiscard]] bool StartsPlausibleArchive(platform::ByteSource& file, std::uint64_t start, bool emptyAllowed);

}  // namespace qarv
