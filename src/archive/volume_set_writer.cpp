#include "archive/volume_set_writer.hpp"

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
namespace {

// Working files are named after their target; should a stray one from an
// earlier run sit there, the next free suffix is taken instead, so nothing
// that exists is ever opened, let alone removed.
constexpr int kWorkNameAttempts = 100;

}  // namespace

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
    if (program_) {
        try {
            volume.Program = std::make_unique<platform::TemporaryFile>(volume.Path);
        } catch (const platform::EFCreateError& e) {
            throw EArchiveWriter("cannot create " + volume.Path + ": " + e.Reason);
        }
        volume.File = volume.Program->TakeStream();
    } else {
        // An interrupt between creating the file and registering it would leave it behind.
        const platform::InterruptGuard holdInterrupts;
        for (int attempt = 0; attempt < kWorkNameAttempts && !volume.File; ++attempt) {
            volume.WorkPath = volume.Path;
            volume.WorkPath.append(".part");
            if (attempt > 0) volume.WorkPath.append(std::to_string(attempt));
            try {
                volume.File = std::make_unique<platform::TFileStream>(volume.WorkPath, platform::FileMode::CreateNew);
            } catch (const platform::EFCreateError& e) {
                if (!platform::NameTaken(volume.WorkPath))
                    throw EArchiveWriter("Cannot create the volume " + volume.Path + ": " + e.Reason);
            }
        }
        if (!volume.File)
            throw EArchiveWriter("Cannot create the volume " + volume.Path + ": no free working file name beside it");
        volume.CleanupSlot = platform::RegisterTemporaryFile(volume.WorkPath);
    }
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
        std::filesystem::permissions(volume.Program->Path(),
                                     std::filesystem::perms::owner_exec | std::filesystem::perms::group_exec |
                                         std::filesystem::perms::others_exec,
                                     std::filesystem::perm_options::add, error);
        if (error) throw EArchiveWriter("cannot make " + volume.Program->Path() + " executable: " + error.message());
        std::string reason;
        if (!volume.Program->Commit(reason)) throw EArchiveWriter("cannot replace " + volume.Path + ": " + reason);
        committed_ = true;
        return {volume.Path};
    }
    FileSetReplacement replacement;
    for (const Volume& volume : volumes_) replacement.AddFile(volume.WorkPath, volume.Path);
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
        platform::UnregisterTemporaryFile(volume.CleanupSlot);
        volume.CleanupSlot = -1;
        volume.WorkPath.clear();  // moved in: no longer ours to remove
        paths.push_back(volume.Path);
    }
    committed_ = true;
    return paths;
}

void VolumeSetWriter::Discard() noexcept {
    const platform::InterruptGuard holdInterrupts;
    for (Volume& volume : volumes_) {
        volume.File.reset();  // what it still held is lost with the file
        volume.Program.reset();
        if (!volume.WorkPath.empty()) platform::RemoveFile(volume.WorkPath);
        platform::UnregisterTemporaryFile(volume.CleanupSlot);
        volume.CleanupSlot = -1;
    }
}

}  // namespace qarv
