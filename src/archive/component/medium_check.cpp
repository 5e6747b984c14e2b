#include "archive/component/medium_check.hpp"

#include <algorithm>

#include "archive/format/archive_format.hpp"
#include "archive/component/archive_open.hpp"
#include "platform/files.hpp"
#include "util/paths.hpp"

namespace qarv {

std::string VolumeMismatchMessage(const std::string& fileName, PartMismatch mismatch) {
    const std::string name = ExtractFileName(fileName);
    if (mismatch == PartMismatch::Missing) return name + " is missing; copy the whole medium again";
    return name + " does not belong to this setup program; copy the whole medium again";
}

Outcome<MediumManifest> MeasureVolumes(const std::vector<std::string>& volumePaths) {
    MediumManifest manifest{MediumKind::Volumes, 0, {}};
    for (const std::string& path : volumePaths) {
        Outcome<ManifestPart> part = Outcome<ManifestPart>::Failure("");
        try {
            platform::TFileStream file(path, platform::FileMode::OpenReadShared);
            part = MeasurePart(file, 0, static_cast<std::uint64_t>(std::max<std::int64_t>(file.Size(), 0)));
        } catch (const Exception& e) {
            part = Outcome<ManifestPart>::Failure(e.Reason.empty() ? e.Message : e.Reason);
        }
        if (!part) return Outcome<MediumManifest>::Failure("Cannot read back " + path + ": " + part.Reason());
        manifest.Parts.push_back(*part);
    }
    return manifest;
}

void MediumCheck::BindCarriedArchive(TQarvCompress& archive, const std::string& programPath) {
    if (manifest_.Kind != MediumKind::CarriedArchive || manifest_.Parts.size() != 1)
        throw EMediumMismatch(kDamagedSetupProgram);
    CheckedFile::Opened opened = CheckedFile::Open(programPath, manifest_.ArchiveOffset, manifest_.Parts[0], false);
    if (!opened.File) throw EMediumMismatch(kDamagedSetupProgram);
    carried_ = opened.File;
    archive.SetEmbeddedArchive(programPath, static_cast<std::int64_t>(manifest_.ArchiveOffset));
    archive.VolumeSource = [this](std::int32_t volume, const std::string&) -> std::unique_ptr<TStream> {
        // The archive is this one file: anything that asks for another volume
        // asks for what the record does not have.
        if (volume != 1) throw EMediumMismatch(kDamagedSetupProgram);
        return carried_->NewReader();
    };
}

void MediumCheck::BindVolumes(TQarvCompress& archive, const std::string& volume1Path) {
    if (manifest_.Kind != MediumKind::Volumes || manifest_.Parts.empty()) throw EMediumMismatch(kDamagedSetupProgram);
    archive.SetCompressedFile(volume1Path);
    const std::string& first = archive.CompressedFile();
    const auto count = static_cast<int>(manifest_.Parts.size());
    for (int volume = 1; volume <= count; ++volume)
        if (const std::string name = VolumeName(first, volume); !platform::FileExists(name))
            throw EMediumMismatch(VolumeMismatchMessage(name, PartMismatch::Missing));
    if (const std::string extra = VolumeName(first, count + 1); platform::FileExists(extra))
        throw EMediumMismatch(VolumeMismatchMessage(extra, PartMismatch::OtherContent));
    archive.VolumeSource = [this](std::int32_t volume, const std::string& fileName) {
        return OpenVolume(volume, fileName);
    };
}

std::unique_ptr<TStream> MediumCheck::OpenVolume(std::int32_t volume, const std::string& fileName) {
    if (volume < 1 || static_cast<std::size_t>(volume) > manifest_.Parts.size())
        throw EMediumMismatch(VolumeMismatchMessage(fileName, PartMismatch::OtherContent));
    // One volume is checked once, while readers of other volumes go on.
    const auto index = static_cast<std::size_t>(volume) - 1;
    VolumeSlot& slot = slots_[index];
    const std::lock_guard<std::mutex> lock(slot.Mutex);
    if (!slot.File) {
        CheckedFile::Opened opened = CheckedFile::Open(fileName, 0, manifest_.Parts[index], true);
        if (!opened.File) throw EMediumMismatch(VolumeMismatchMessage(fileName, opened.Mismatch));
        slot.File = std::move(opened.File);
    }
    return slot.File->NewReader();
}

std::vector<std::string> MediumCheck::CheckAllVolumes(const std::string& volume1Path) const {
    std::vector<std::string> problems;
    const auto count = static_cast<int>(manifest_.Parts.size());
    for (int volume = 1; volume <= count; ++volume) {
        const std::string name = VolumeName(volume1Path, volume);
        const CheckedFile::Opened opened =
            CheckedFile::Open(name, 0, manifest_.Parts[static_cast<std::size_t>(volume) - 1], true);
        switch (opened.Mismatch) {
            case PartMismatch::None:
                break;
            case PartMismatch::Missing:
                problems.push_back(name + ": missing" + (opened.Reason.empty() ? "" : " (" + opened.Reason + ")"));
                break;
            case PartMismatch::OtherSize:
                problems.push_back(name + ": not the size recorded");
                break;
            case PartMismatch::OtherContent:
                problems.push_back(name + ": not the content recorded (its SHA-256 differs)");
                break;
        }
    }
    if (const std::string extra = VolumeName(volume1Path, count + 1); platform::FileExists(extra))
        problems.push_back(extra + ": a volume beyond the " + std::to_string(count) + " recorded");
    return problems;
}

}  // namespace qarv
