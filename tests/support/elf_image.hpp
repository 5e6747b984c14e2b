#pragma once
// The smallest program image a single-file setup is made from: a
// little-endian ELF64 header, the room a Linux loader keeps for the record
// of its archive (section ".qarv.medium"), the section names and the section
// table, with no program headers. A single-file setup is this plus an archive.
#include "support/files.hpp"

namespace qarv::test {

[[nodiscard]] Bytes MinimalElf();

}  // namespace qarv::test
