#include "archive/TVolumeSetWriter.hpp"

#include <cerrno>
#include <cstring>

#include "archive/EArchiveWriter.hpp"
#include "archive/TFileSetReplacement.hpp"
#include "archive/archive_format.hpp"
#include "platform/durable_files.hpp"
#include "platform/files.hpp"
#include "platform/interrupt_cleanup.hpp"
#include "platform/new_file.hpp"

namespace qarv {
namespace {

// Working files are named after their target; should a stray one from an
// earlier run sit there, the next free suffix is taken instead, so nothing
// that exists is ever opened, let alone removed.
constexpr int kWorkNameAttempts = 100;

std::string ErrnoText() { return std::strerror(errno); }

}  // namespace

TVolumeSetWriter::TVolumeSetWriter(std::string volume1Path, std::int64_t volumeLimit, int maxVolumes)
    : FVolume1Path(std::move(volume1Path)), FLimit(volumeLimit), FMaxVolumes(maxVolumes) {
    FVolumes.reserve(static_cast<std::size_t>(maxVolumes));
    BeginVolume();
}

TVolumeSetWriter::~TVolumeSetWriter() {
    if (!FCommitted) Discard();
}

void TVolumeSetWriter::BeginVolume() {
    if (FVolumeCount >= FMaxVolumes)
        throw EArchiveWriter("The archive needs more than " + std::to_string(FMaxVolumes) +
                             " volumes; choose a larger volume size");
    const int number = FVolumeCount + 1;
    Volume volume;
    volume.Path = VolumeName(FVolume1Path, number);
    {
        // An interrupt between creating the file and registering it would leave it behind.
        const platform::TInterruptGuard holdInterrupts;
        for (int attempt = 0; attempt < kWorkNameAttempts && volume.File == nullptr; ++attempt) {
            volume.WorkPath = volume.Path;
            volume.WorkPath.append(".part");
            if (attempt > 0) volume.WorkPath.append(std::to_string(attempt));
            volume.File = CreateNewFile(volume.WorkPath);
            if (volume.File == nullptr && errno != EEXIST)
                throw EArchiveWriter("Cannot create the volume " + volume.Path + ": " + ErrnoText());
        }
        if (volume.File == nullptr)
            throw EArchiveWriter("Cannot create the volume " + volume.Path + ": no free working file name beside it");
        volume.CleanupSlot = platform::RegisterTemporaryFile(volume.WorkPath);
    }
    FVolumes.push_back(std::move(volume));  // owned from here on, whatever fails next
    FVolumeCount = number;
    FOffset = 0;
    // Only volume 1 stays open behind the current one: its directory is written last.
    if (number > 2) CloseVolume(FVolumes[FVolumes.size() - 2]);
}

void TVolumeSetWriter::CloseVolume(Volume& volume) {
    if (volume.File == nullptr) return;
    std::FILE* file = volume.File;
    volume.File = nullptr;
    // Forced to the device now, so that the commit never puts a volume in
    // place whose bytes a power cut could still take.
    const bool flushed = platform::SyncFile(file);
    const bool closed = std::fclose(file) == 0;
    if (!flushed || !closed) FailWrite(volume);
}

void TVolumeSetWriter::FailWrite(const Volume& volume) const {
    throw EArchiveWriter("Cannot write the volume " + volume.Path + ": " + ErrnoText());
}

void TVolumeSetWriter::Write(const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        if (FOffset >= FLimit) BeginVolume();
        const std::int64_t room = FLimit - FOffset;
        const std::size_t chunk = room < static_cast<std::int64_t>(size) ? static_cast<std::size_t>(room) : size;
        Volume& volume = FVolumes.back();
        if (std::fwrite(data, 1, chunk, volume.File) != chunk) FailWrite(volume);
        FOffset += static_cast<std::int64_t>(chunk);
        data += chunk;
        size -= chunk;
    }
}

void TVolumeSetWriter::PatchVolume1(std::int64_t offset, const std::uint8_t* data, std::size_t size) {
    Volume& volume = FVolumes.front();
    // Volumes stay below 2 GiB, so every offset fits a long, even where long has 32 bits.
    if (std::fseek(volume.File, static_cast<long>(offset), SEEK_SET) != 0) FailWrite(volume);
    if (std::fwrite(data, 1, size, volume.File) != size) FailWrite(volume);
    if (std::fseek(volume.File, 0, SEEK_END) != 0) FailWrite(volume);
}

std::vector<std::string> TVolumeSetWriter::Commit() {
    for (Volume& volume : FVolumes) CloseVolume(volume);
    TFileSetReplacement replacement;
    for (const Volume& volume : FVolumes) replacement.AddFile(volume.WorkPath, volume.Path);
    // An earlier archive's volumes beyond the new last one would otherwise
    // ship beside it as if they belonged to it. No archive has more volumes
    // than the format can number.
    for (int number = FVolumeCount + 1; number <= kMaxArchiveVolumes; ++number) {
        const std::string stale = VolumeName(FVolume1Path, number);
        if (!platform::FileExists(stale)) break;
        replacement.AddStale(stale);
    }
    replacement.Run();

    std::vector<std::string> paths;
    const platform::TInterruptGuard holdInterrupts;
    for (Volume& volume : FVolumes) {
        platform::UnregisterTemporaryFile(volume.CleanupSlot);
        volume.CleanupSlot = -1;
        volume.WorkPath.clear();  // moved in: no longer ours to remove
        paths.push_back(volume.Path);
    }
    FCommitted = true;
    return paths;
}

void TVolumeSetWriter::Discard() noexcept {
    const platform::TInterruptGuard holdInterrupts;
    for (Volume& volume : FVolumes) {
        if (volume.File != nullptr) std::fclose(volume.File);
        volume.File = nullptr;
        if (!volume.WorkPath.empty()) platform::RemoveFile(volume.WorkPath);
        platform::UnregisterTemporaryFile(volume.CleanupSlot);
        volume.CleanupSlot = -1;
    }
}

}  // namespace qarv
