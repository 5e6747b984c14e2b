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
        measured.Manifest.Parts.push_back({size, Sha256Of(*blocks)});
        measured.BlockLists.insert(measured.BlockLists.end(), blocks->begin(), blocks->end());
    }
    return measured;
}

MediumCheck::MediumCheck(MediumManifest manifest, std::string programPath)
    : manifest_(std::move(manifest)), programPath_(std::move(programPath)), slots_(manifest_.Parts.size()) {}

void MediumCheck::Refuse(const std::string& message) { throw EMediumMismatch(message); }

void MediumCheck::RefuseDamaged() { throw EMediumMismatch(kDamagedSetupProgram); }

Outcome<> MediumCheck::LoadBlockLists() {
    if (manifest_.Form != RecordForm::BlockLists) return Outcome<>::Success();
    const char* const cut = "its block digests are cut short";
    const std::uint64_t size = BlockListsSize(manifest_), at = manifest_.BlockListsOffset;
    // The program that carries the record: a file that cannot be opened is
    // the file layer's EFOpenError, naming it.
    const platform::TFileStream program(programPath_, platform::FileMode::OpenReadShared);
    // Held to the program's real length before anything is allocated.
    const auto length = static_cast<std::uint64_t>(std::max<std::int64_t>(program.Size(), 0));
    if (at > length || length - at < size) return Outcome<>::Failure(cut);
    blocks_.resize(static_cast<std::size_t>(size));
    if (program.ReadAt(static_cast<std::int64_t>(at), blocks_.data(), blocks_.size()) != blocks_.size())
        return Outcome<>::Failure(cut);
    return CheckBlockDigests(blocks_, manifest_);
}

void MediumCheck::ReadBlockLists() {
    if (!LoadBlockLists()) RefuseDamaged();
}

CheckedFile::Opened MediumCheck::OpenPart(std::size_t index, const std::string& path, std::uint64_t offset,
                                          bool wholeFile, std::string mismatchMessage) const {
    const ManifestPart& part = manifest_.Parts[index];
    if (manifest_.Form != RecordForm::BlockLists) return CheckedFile::Open(path, offset, part, wholeFile);
    std::uint64_t listAt = 0;
    for (std::size_t before = 0; before < index; ++before) listAt += BlockListSize(manifest_.Parts[before].Size);
    const CheckedFile::ByBlocks byBlocks{
        std::span(blocks_).subspan(static_cast<std::size_t>(listAt), static_cast<std::size_t>(BlockListSize(part.Size))),
        std::move(mismatchMessage)};
    return CheckedFile::Open(path, offset, part, wholeFile, &byBlocks);
}

void MediumCheck::BindCarriedArchive(TQarvCompress& archive) {
    if (manifest_.Kind != MediumKind::CarriedArchive || manifest_.Parts.size() != 1) RefuseDamaged();
    ReadBlockLists();
    carried_ = OpenPart(0, programPath_, manifest_.ArchiveOffset, false, kDamagedSetupProgram).File;
    if (!carried_) RefuseDamaged();
    archive.SetEmbeddedArchive(programPath_, static_cast<std::int64_t>(manifest_.ArchiveOffset));
    archive.VolumeSource = [this](std::int32_t volume, const std::string&) -> std::unique_ptr<TStream> {
        // The archive is this one file: anything that asks for another volume
        // asks for what the record does not have.
        if (volume != 1) RefuseDamaged();
        return carried_->NewReader();
    };
}

void MediumCheck::BindVolumes(TQarvCompress& archive, const std::string& volume1Path) {
    if (manifest_.Kind != MediumKind::Volumes || manifest_.Parts.empty()) RefuseDamaged();
    ReadBlockLists();
    archive.SetCompressedFile(volume1Path);
    const std::string& first = archive.CompressedFile();
    const auto count = static_cast<int>(manifest_.Parts.size());
    for (int volume = 1; volume <= count; ++volume)
        if (const std::string name = VolumeName(first, volume); !platform::FileExists(name))
            Refuse(VolumeMismatchMessage(name, PartMismatch::Missing));
    if (const std::string extra = VolumeName(first, count + 1); platform::FileExists(extra))
        Refuse(VolumeMismatchMessage(extra, PartMismatch::OtherContent));
    // Known by their blocks, the volumes are opened now: a volume of
    // another size ends the run before anything is unpacked.
    if (manifest_.Form == RecordForm::BlockLists)
        for (int volume = 1; volume <= count; ++volume) (void)OpenVolume(volume, VolumeName(first, volume));
    archive.VolumeSource = [this](std::int32_t volume, const std::string& fileName) {
        return OpenVolume(volume, fileName);
    };
}

std::unique_ptr<TStream> MediumCheck::OpenVolume(std::int32_t volume, const std::string& fileName) {
    if (static_cast<std::size_t>(volume) - 1 >= manifest_.Parts.size())  // 0 and below wrap round
        Refuse(VolumeMismatchMessage(fileName, PartMismatch::OtherContent));
    // One volume is opened (and checked) once, while readers of other volumes go on.
    const auto index = static_cast<std::size_t>(volume) - 1;
    VolumeSlot& slot = slots_[index];
    const std::lock_guard<std::mutex> lock(slot.Mutex);
    if (!slot.File) {
        CheckedFile::Opened opened =
            OpenPart(index, fileName, 0, true, VolumeMismatchMessage(fileName, PartMismatch::OtherContent));
        if (!opened.File) Refuse(VolumeMismatchMessage(fileName, opened.Mismatch));
        slot.File = std::move(opened.File);
    }
    return slot.File->NewReader();
}

std::vector<std::string> MediumCheck::CheckAllVolumes(const std::string& volume1Path) {
    if (const Outcome<> lists = LoadBlockLists(); !lists) return {programPath_ + ": " + lists.Reason()};
    std::vector<std::string> problems;
    const auto count = static_cast<int>(manifest_.Parts.size());
    for (int volume = 1; volume <= count; ++volume) {
        const std::string name = VolumeName(volume1Path, volume);
        const CheckedFile::Opened opened = OpenPart(static_cast<std::size_t>(volume) - 1, name, 0, true,
                                                    VolumeMismatchMessage(name, PartMismatch::OtherContent));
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
