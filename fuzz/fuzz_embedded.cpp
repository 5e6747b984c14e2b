// Any file either carries an archive behind its program image or not: the
// locator must never read outside the input, never hang on its header
// counts, and only ever point inside the file, where a whole directory
// record fits.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "archive/format/TFileHeaderRec.hpp"
#include "archive/component/embedded_archive.hpp"
#include "platform/byte_source.hpp"
#include "fuzz_check.hpp"

using qarv::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qarv::platform::MemorySource source(std::span<const std::uint8_t>(data, size));
    if (const auto end = qarv::ProgramImageEnd(source)) Check(*end <= size);
    const qarv::EmbeddedArchiveSearch found = qarv::LocateEmbeddedArchive(source);
    if (found.Kind == qarv::EmbeddedArchiveKind::Whole) {
        Check(found.Offset >= 0);
        Check(static_cast<std::uint64_t>(found.Offset) + 5 + qarv::TFileHeaderRec::kSize <= size);
        Check(qarv::ProgramImageEnd(source) == static_cast<std::uint64_t>(found.Offset));
    }
    return 0;
}
