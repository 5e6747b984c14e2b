#include "archive/component/medium_check.hpp"

#include <algorithm>

#include "archive/format/archive_format.hpp"
#include "archive/component/archive_open.hpp"
#include "platform/byte_source.hpp"
#include "platform/files.hpp"
#include "util/paths.hpp"

namespace qarv {

std::string VolumeMismatchMessage(const std::string& fileName, PartMismatch mismatch) {
    const std::string name = ExtractFileName(fileName);
    if (mismatch == PartMismatch::Missing) return name + " is missing; copy the whole medium again";
    return name + " does not belong to this setup program; copy the whole medium again";
}

Outcome<MeasuredMedium> MeasureVolumes(const std::vector<std::string>& volumePaths) {
    MeasuredMedium measured{{MediumKind::Volumes, 0, {}, RecordForm::BlockLists, 0}, {}};
    for (const std::string& path : volumePaths) {
        Outcome<BlockDigests> blocks = Outcome<BlockDigests>::Failure("");
        std::uint64_t size = 0;
        try {
            platform::TFileStream file(path, platform::FileMode::OpenReadShared);
            size = static_cast<std::uint64_t>(std::max<std::int64_t>(file.Size(), 0));
            blocks = HashBlocks(file, 0, size);
        } catch (const Exception& e) {
            blocks = Outcome<BlockDigests>::Failure(e.Reason.empty() ? e.Message : e.Reason);
        }
        if (!blocks) return Outcome<MeasuredMedium>::Failure("Cannot read back " + path + ": " + blocks.Reason());
        measured.Manifest.Parts.push_back({size, DigestOfBlockList(*blocks)});
        const std::vector<std::uint8_t> list = EncodeBlockDigests(*blocks);
        measured.BlockLists.insert(measured.BlockLists.end(), list.begin(), list.end());
    }
    return measured;
}

MediumCheck::MediumCheck(MediumManifest manifest, std::string programPath)
    : manifest_(std::move(manifest)), programPath_(std::move(programPath)) {}

std::vector<BlockDigests> MediumCheck::ReadBlockLists() const {
    platform::FileSource program(programPath_);
    Outcome<std::vector<BlockDigests>> lists = ReadBlockDigests(program, manifest_);
    if (!lists) throw EMediumMismatch(kDamagedSetupProgram);
    return std::move(*lists);
}

void MediumCheck::BindCarriedArchive(TQarvCompress& archive) {
    if (manifest_.Kind != MediumKind::CarriedArchive || manifest_.Parts.size() != 1)
        throw EMediumMismatch(kDamagedSetupProgram);
    const ManifestPart& part = manifest_.Parts[0];
    const CheckedFile::Opened opened =
        manifest_.Form == RecordForm::BlockLists
            ? CheckedFile::OpenByBlocks(programPath_, manifest_.ArchiveOffset, part.Size,
                                        std::move(ReadBlockLists()[0]), false, kDamagedSetupProgram)
            : CheckedFile::Open(programPath_, manifest_.ArchiveOffset, part, false);
    if (!opened.File) throw EMediumMismatch(kDamagedSetupProgram);
    archive.SetEmbeddedArchive(programPath_, static_cast<std::int64_t>(manifest_.ArchiveOffset));
    archive.VolumeSource = [carried = opened.File](std::int32_t volume, const std::string&) -> std::unique_ptr<TStream> {
        // The archive is this one file: anything that asks for another volume
        // asks for what the record does not have.
        if (volume != 1) throw EMediumMismatch(kDamagedSetupProgram);
        return carried->NewReader();
    };
}

void MediumCheck::BindVolumes(TQarvCompress& archive, const std::string& volume1Path) {
    if (manifest_.Kind != MediumKind::Volumes || manifest_.Parts.empty()) throw EMediumMismatch(kDamagedSetupProgram);
    auto volumes = std::make_shared<Volumes>();
    volumes->Manifest = manifest_;
    if (manifest_.Form == RecordForm::BlockLists) volumes->Blocks = ReadBlockLists();
    volumes->Slots = std::vector<VolumeSlot>(manifest_.Parts.size());
    archive.SetCompressedFile(volume1Path);
    const std::string& first = archive.CompressedFile();
    const auto count = static_cast<int>(manifest_.Parts.size());
    for (int volume = 1; volume <= count; ++volume)
        if (const std::string name = VolumeName(first, volume); !platform::FileExists(name))
            throw EMediumMismatch(VolumeMismatchMessage(name, PartMismatch::Missing));
    if (const std::string extra = VolumeName(first, count + 1); platform::FileExists(extra))
        throw EMediumMismatch(VolumeMismatchMessage(extra, PartMismatch::OtherContent));
    // Known by their blocks, the volumes are opened now: a volume of
    // another size ends the run before anything is unpacked.
    if (manifest_.Form == RecordForm::BlockLists)
        for (int volume = 1; volume <= count; ++volume) (void)volumes->Open(volume, VolumeName(first, volume));
    volumes_ = volumes;
    archive.VolumeSource = [volumes](std::int32_t volume, const std::string& fileName) {
        return volumes->Open(volume, fileName);
    };
}

CheckedFile::Opened MediumCheck::OpenVolumeFile(const Volumes& volumes, std::size_t index,
                                                const std::string& fileName) {
    if (volumes.Manifest.Form != RecordForm::BlockLists)
        return CheckedFile::Open(fileName, 0, volumes.Manifest.Parts[index], true);
    return CheckedFile::OpenByBlocks(fileName, 0, volumes.Manifest.Parts[index].Size, volumes.Blocks[index], true,
                                     VolumeMismatchMessage(fileName, PartMismatch::OtherContent));
}

std::unique_ptr<TStream> MediumCheck::Volumes::Open(std::int32_t volume, const std::string& fileName) {
    if (volume < 1 || static_cast<std::size_t>(volume) > Manifest.Parts.size())
        throw EMediumMismatch(VolumeMismatchMessage(fileName, PartMismatch::OtherContent));
    // One volume is opened (and checked) once, while readers of other volumes go on.
    const auto index = static_cast<std::size_t>(volume) - 1;
    VolumeSlot& slot = Slots[index];
    const std::lock_guard<std::mutex> lock(slot.Mutex);
    if (!slot.File) {
        CheckedFile::Opened opened = OpenVolumeFile(*this, index, fileName);
        if (!opened.File) throw EMediumMismatch(VolumeMismatchMessage(fileName, opened.Mismatch));
        slot.File = std::move(opened.File);
    }
    return slot.File->NewReader();
}

std::vector<std::string> MediumCheck::CheckAllVolumes(const std::string& volume1Path) const {
    std::vector<std::string> problems;
    Volumes volumes;
    volumes.Manifest = manifest_;
    if (manifest_.Form == RecordForm::BlockLists) {
        platform::FileSource program(programPath_);
        Outcome<std::vector<BlockDigests>> lists = ReadBlockDigests(program, manifest_);
        if (!lists) return {programPath_ + ": " + lists.Reason()};
        volumes.Blocks = std::move(*lists);
    }
    const auto count = static_cast<int>(manifest_.Parts.size());
    for (int volume = 1; volume <= count; ++volume) {
        const std::string name = VolumeName(volume1Path, volume);
        const CheckedFile::Opened opened = OpenVolumeFile(volumes, static_cast<std::size_t>(volume) - 1, name);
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
