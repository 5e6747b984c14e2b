#pragma once
// What the tests ask of a single-file setup most: where its whole archive
// starts (by its record, else by its image's end); none for a plain archive, a
// program without one or with a damaged one, or a file that cannot be read.
#include <cstdint>
#include <optional>
#include <string>

#include "archive/component/embedded_archive.hpp"
#include "archive/medium/loader_manifest.hpp"
#include "platform/byte_source.hpp"

namespace qarv {

inline std::optional<std::int64_t> FindEmbeddedArchive(platform::ByteSource& file) {
    const Outcome<std::optional<MediumManifest>> record = ReadProgramManifest(file);
    if (!record) return std::nullopt;
    if (*record) {
        if ((*record)->Kind != MediumKind::CarriedArchive) return std::nullopt;
        return static_cast<std::int64_t>((*record)->ArchiveOffset);
    }
    const EmbeddedArchiveSearch found = LocateEmbeddedArchive(file);
    if (found.Kind != EmbeddedArchiveKind::Whole) return std::nullopt;
    return found.Offset;
}

inline std::optional<std::int64_t> FindEmbeddedArchive(const std::string& path) {
    platform::FileSource file(path);
    return FindEmbeddedArchive(file);
}

}  // namespace qarv
