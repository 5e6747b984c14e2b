#include "archive/volume_set_writer.hpp"

#include <algorithm>
#include <filesystem>

#include "archive/EArchiveWriter.hpp"
#include "archive/file_set_replacement.hpp"
#include "archive/archive_format.hpp"
#include "platform/files.hpp"
#include "platform/interrupt_cleanup.hpp"
#include "platform/system_error.hpp"
#include "util/little_endian.hpp"
#include "util/paths.hpp"

namespace qarv {

std::vector<WriterLeftover> FindLeftovers(const std::string& output, bool program) {
    const std::string first = program ? output : VolumeName(output, 1);
    const std::string folder = ExtractFilePath(first);
    std::vector<std::string> targets{ExtractFileName(first)};
    for (int number = 2; !program && number <= kMaxArchiveVolumes; ++number)
        targets.push_back(ExtractFileName(VolumeName(first, number)));
    std::vector<std::string> names = platform::FileNamesIn(folder);
    std::sort(names.begin(), names.end());
    std::vector<WriterLeftover> found;
    for (const std::string& name : names) {
        for (const std::string& target : targets) {
            const std::optional<platform::WorkFileKind> kind = platform::WorkFile::KindOf(name, target);
            if (!kind) continue;
            WriterLeftover leftover{folder + name, folder + target};
            leftover.MayBeOnlyCopy =
                *kind == platform::WorkFileKind::MovedAside && !platform::FileExists(leftover.Target);
            found.push_back(std::move(leftover));
            break;
        }
    }
    return found;
}

VolumeSetWriter::VolumeSetWriter(std::string volume1Path, std::int64_t volumeLimit, int maxVolumes,
                                 std::span<const std::uint8_t> programImage)
    : volume1Path_(std::move(volume1Path)),
      programSize_(static_cast<std::int64_t>(programImage.size())),
      program_(!programImage.empty()),
      limit_(volumeLimit),
      maxVolumes_(program_ ? 1 : maxVolumes) {
    volumes_.reserve(static_cast<std::size_t>(maxVolumes_));
    BeginVolume();
    if (program_) {
        checksumField_ = PeChecksumField(programImage);
        if (checksumField_) {
            checksum_.emplace(*checksumField_);
            checksum_->Add(0, programImage);
        }
        Volume& volume = volumes_.front();
        try {
            volume.File->Write(programImage.data(), programImage.size());
        } catch (const platform::EFWriteError& e) {
            FailWrite(volume, e.Reason);
        }
    }
}

VolumeSetWriter::~VolumeSetWriter() {
    if (!committed_) Discard();
}

void VolumeSetWriter::BeginVolume() {
    if (volumeCount_ >= maxVolumes_ && program_)
        throw EArchiveWriter("The archive of " + volume1Path_ + " needs more than one volume, the most a program holds");
    if (volumeCount_ >= maxVolumes_)
        throw EArchiveWriter("The archive needs more than " + std::to_string(maxVolumes_) +
                             " volumes; choose a larger volume size");
    const int number = volumeCount_ + 1;
    Volume volume;
    volume.Path = program_ ? volume1Path_ : VolumeName(volume1Path_, number);
    try {
        volume.Work = std::make_unique<platform::WorkFile>(volume.Path);
    } catch (const platform::EFCreateError& e) {
        if (program_) throw EArchiveWriter("cannot create " + volume.Path + ": " + e.Reason);
        throw EArchiveWriter("Cannot create the volume " + volume.Path + ": " + e.Reason);
    }
    volume.File = volume.Work->TakeStream();
    volumes_.push_back(std::move(volume));  // owned from here on, whatever fails next
    volumeCount_ = number;
    offset_ = 0;
    // Only volume 1 stays open behind the current one: its directory is written last.
    if (number > 2) CloseVolume(volumes_[volumes_.size() - 2]);
}

void VolumeSetWriter::CloseVolume(Volume& volume) {
    if (!volume.File) return;
    const std::unique_ptr<platform::TFileStream> file = std::move(volume.File);
    try {
        // Forced to the device now, so that the commit never puts a volume
        // in place whose bytes a power cut could still take.
        file->Sync();
        file->Close();
    } catch (const platform::EFWriteError& e) {
        FailWrite(volume, e.Reason);
    }
}

void VolumeSetWriter::FailWrite(const Volume& volume, const std::string& reason) const {
    if (program_) throw EArchiveWriter("cannot write " + volume.Path + ": " + reason);
    throw EArchiveWriter("Cannot write the volume " + volume.Path + ": " + reason);
}

void VolumeSetWriter::Write(const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        if (offset_ >= limit_) BeginVolume();
        const std::int64_t room = limit_ - offset_;
        const std::size_t chunk = room < static_cast<std::int64_t>(size) ? static_cast<std::size_t>(room) : size;
        Volume& volume = volumes_.back();
        try {
            volume.File->Write(data, chunk);
        } catch (const platform::EFWriteError& e) {
            FailWrite(volume, e.Reason);
        }
        if (checksum_) checksum_->Add(static_cast<std::uint64_t>(programSize_ + offset_), {data, chunk});
        offset_ += static_cast<std::int64_t>(chunk);
        data += chunk;
        size -= chunk;
    }
}

void VolumeSetWriter::PatchVolume1(std::int64_t offset, const std::uint8_t* data, std::size_t size) {
    Volume& volume = volumes_.front();
    platform::TFileStream& file = *volume.File;
    try {
        const std::int64_t end = file.Position();
        if (!file.Seek(programSize_ + offset)) FailWrite(volume, platform::LastSystemErrorText());
        file.Write(data, size);
        if (!file.Seek(end)) FailWrite(volume, platform::LastSystemErrorText());
        // The zeros these bytes replace added nothing to the sum.
        if (checksum_) checksum_->Add(static_cast<std::uint64_t>(programSize_ + offset), {data, size});
    } catch (const platform::EFWriteError& e) {
        FailWrite(volume, e.Reason);
    }
}

std::vector<std::string> VolumeSetWriter::Commit() {
    if (checksum_) {
        std::uint8_t field[4];
        PutLe32(field, checksum_->Value(static_cast<std::uint64_t>(programSize_ + offset_)));
        Volume& volume = volumes_.front();
        try {
            if (!volume.File->Seek(static_cast<std::int64_t>(*checksumField_))) FailWrite(volume, platform::LastSystemErrorText());
            volume.File->Write(field, sizeof field);
        } catch (const platform::EFWriteError& e) {
            FailWrite(volume, e.Reason);
        }
    }
    for (Volume& volume : volumes_) CloseVolume(volume);
    if (program_) {
        Volume& volume = volumes_.front();
        // Started as it is, like the loader it carries.
        std::error_code error;
        std::filesystem::permissions(volume.Work->Path(),
                                     std::filesystem::perms::owner_exec | std::filesystem::perms::group_exec |
                                         std::filesystem::perms::others_exec,
                                     std::filesystem::perm_options::add, error);
        if (error) throw EArchiveWriter("cannot make " + volume.Work->Path() + " executable: " + error.message());
        std::string reason;
        if (!volume.Work->Commit(reason)) throw EArchiveWriter("cannot replace " + volume.Path + ": " + reason);
        committed_ = true;
        return {volume.Path};
    }
    FileSetReplacement replacement;
    for (const Volume& volume : volumes_) replacement.AddFile(volume.Work->Path(), volume.Path);
    // An earlier archive's volumes beyond the new last one would otherwise
    // ship beside it as if they belonged to it. No archive has more volumes
    // than the format can number; a program has none beside it.
    for (int number = volumeCount_ + 1; !program_ && number <= kMaxArchiveVolumes; ++number) {
        const std::string stale = VolumeName(volume1Path_, number);
        if (!platform::FileExists(stale)) break;
        replacement.AddStale(stale);
    }
    replacement.Run();

    std::vector<std::string> paths;
    const platform::InterruptGuard holdInterrupts;
    for (Volume& volume : volumes_) {
        volume.Work->MovedIn();
        paths.push_back(volume.Path);
    }
    committed_ = true;
    return paths;
}

void VolumeSetWriter::Discard() noexcept {
    const platform::InterruptGuard holdInterrupts;
    for (Volume& volume : volumes_) {
        volume.File.reset();  // what it still held is lost with the file
        volume.Work.reset();
    }
}

}  // namespace qarv
