#include "archive/writer/output_files.hpp"
#include "archive/writer/volume_set_writer.hpp"

#include "archive/writer/EArchiveWriter.hpp"
#include "archive/format/archive_format.hpp"
#include "archive/writer/file_set_replacement.hpp"
#include "platform/files.hpp"
#include "platform/interrupt_cleanup.hpp"
#include "platform/system_error.hpp"
#include "util/paths.hpp"

namespace qarv {

VolumeSetWriter::VolumeSetWriter(std::string volume1Path, std::int64_t volumeLimit, int maxVolumes)
    : volume1Path_(std::move(volume1Path)), limit_(volumeLimit), maxVolumes_(maxVolumes) {
    volumes_.reserve(static_cast<std::size_t>(maxVolumes_));
    BeginVolume();
}

VolumeSetWriter::~VolumeSetWriter() {
    if (!committed_) Discard();
}

void VolumeSetWriter::BeginVolume() {
    if (volumeCount_ >= maxVolumes_)
        throw EArchiveWriter("The archive needs more than " + std::to_string(maxVolumes_) +
                             " volumes; choose a larger volume size");
    const int number = volumeCount_ + 1;
    Volume volume;
    volume.Path = VolumeName(volume1Path_, number);
    volume.Work = CreateWorkFile(volume.Path);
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
    // Forced to the device now, so that the commit never puts a volume in
    // place whose bytes a power cut could still take.
    SyncAndClose(*file, volume.Path);
}

void VolumeSetWriter::Write(const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        if (offset_ >= limit_) BeginVolume();
        const std::int64_t room = limit_ - offset_;
        const std::size_t chunk = room < static_cast<std::int64_t>(size) ? static_cast<std::size_t>(room) : size;
        Volume& volume = volumes_.back();
        WriteTo(*volume.File, volume.Path, data, chunk);
        offset_ += static_cast<std::int64_t>(chunk);
        data += chunk;
        size -= chunk;
    }
}

void VolumeSetWriter::PatchVolume1(std::int64_t offset, const std::uint8_t* data, std::size_t size) {
    Volume& volume = volumes_.front();
    PatchAt(*volume.File, volume.Path, offset, data, size);
}

std::vector<std::string> VolumeSetWriter::Commit() {
    for (Volume& volume : volumes_) CloseVolume(volume);
    FileSetReplacement replacement;
    for (const Volume& volume : volumes_) replacement.AddFile(volume.Work->Path(), volume.Path);
    // An earlier archive's volumes beyond the new last one would otherwise
    // ship beside it as if they belonged to it. No archive has more volumes
    // than the format can number.
    for (int number = volumeCount_ + 1; number <= kMaxArchiveVolumes; ++number) {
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
