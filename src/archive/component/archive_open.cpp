#include "archive/component/archive_open.hpp"

#include "archive/format/archive_format.hpp"
#include "archive/component/medium_check.hpp"
#include "archive/medium/loader_manifest.hpp"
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
    // A program that records its archive is read by its record; one made
    // before programs did is found by its image's end.
    platform::FileSource file(path);
    const Outcome<std::optional<MediumManifest>> record = ReadProgramManifest(file);
    if (!record) return EmbeddedArchiveKind::Damaged;
    if (*record) {
        const MediumManifest& manifest = **record;
        if (manifest.Kind != MediumKind::CarriedArchive) return EmbeddedArchiveKind::None;
        // Held to its record as the loader holds it, every read checked:
        // one verdict for the file.
        auto check = std::make_shared<MediumCheck>(manifest, path);
        try {
            check->BindCarriedArchive(archive);
        } catch (const EMediumMismatch&) {
            return EmbeddedArchiveKind::Damaged;
        }
        // The component keeps the check, and with it the checked file.
        archive.VolumeSource = [check, read = std::move(archive.VolumeSource)](std::int32_t volume,
                                                                               const std::string& name) {
            return read(volume, name);
        };
        return EmbeddedArchiveKind::Whole;
    }
    const EmbeddedArchiveSearch found = LocateEmbeddedArchive(file);
    if (found.Kind == EmbeddedArchiveKind::Whole) archive.SetEmbeddedArchive(path, found.Offset);
    return found.Kind;
}

}  // namespace qarv
