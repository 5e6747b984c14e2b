#include "archive/archive_open.hpp"

#include "archive/archive_format.hpp"
#include "platform/byte_source.hpp"

namespace qarv {

ArchiveOpening OpenArchive(TQarvCompress& archive, const std::string& path) {
    switch (OpenEmbeddedArchive(archive, path)) {
        case EmbeddedArchiveKind::Whole: return ArchiveOpening::Embedded;
        case EmbeddedArchiveKind::Damaged: return ArchiveOpening::DamagedProgram;
        case EmbeddedArchiveKind::None:
        case EmbeddedArchiveKind::Foreign: break;
    }
    const std::string volume1 = VolumeName(path, 1);
    platform::FileSource first(volume1);
    if (!StartsPlausibleArchive(first, 0, true)) return ArchiveOpening::NotAnArchive;
    archive.SetCompressedFile(path);
    return ArchiveOpening::Volume;
}

EmbeddedArchiveKind OpenEmbeddedArchive(TQarvCompress& archive, const std::string& path) {
    const EmbeddedArchiveSearch found = LocateEmbeddedArchive(path);
    if (found.Kind == EmbeddedArchiveKind::Whole) archive.SetEmbeddedArchive(path, found.Offset);
    return found.Kind;
}

}  // namespace qarv
