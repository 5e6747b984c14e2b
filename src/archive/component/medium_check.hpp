#pragma once
// Holding a medium to the record its loader was made with (medium_manifest):
// each volume, or the archive inside a single-file setup, is checked when it
// is first opened, before any of its bytes is used (the directory included),
// and read afterwards only through the file that was checked (checked_file).
// The loader binds its component this way; `qarv test` checks a whole medium
// and names every file that does not belong.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "archive/medium/checked_file.hpp"
#include "archive/component/cmp_TQarvCompress.hpp"
#include "archive/medium/medium_manifest.hpp"
#include "archive/medium/medium_mismatch.hpp"

namespace qarv {

// "setup.2 does not belong to this setup program; copy the whole medium again"
[[nodiscard]] std::string VolumeMismatchMessage(const std::string& fileName, PartMismatch mismatch);

// The record of a medium just written: each volume's size and SHA-256, read
// back from `volumePaths` (volume 1 first). The reason names the volume that
// cannot be read.
[[nodiscard]] Outcome<MediumManifest> MeasureVolumes(const std::vector<std::string>& volumePaths);

class MediumCheck {
public:
    explicit MediumCheck(MediumManifest manifest)
        : manifest_(std::move(manifest)), slots_(manifest_.Parts.size()) {}

    // A single-file setup: checks the archive inside `programPath`, then points
    // `archive` at it, every read going through the checked file.
    // EMediumMismatch with kDamagedSetupProgram when it does not match.
    void BindCarriedArchive(TQarvCompress& archive, const std::string& programPath);

    // Volumes: points `archive` at `volume1Path` and checks at once that the
    // medium has the recorded number of volumes (each there, none beyond);
    // each volume is then checked when the component first opens it.
    // EMediumMismatch naming the first file that does not belong.
    void BindVolumes(TQarvCompress& archive, const std::string& volume1Path);

    // Every volume against the record, for a report: one line per file that
    // does not belong (named as `volume1Path`'s siblings); empty when all do.
    [[nodiscard]] std::vector<std::string> CheckAllVolumes(const std::string& volume1Path) const;

    [[nodiscard]] const MediumManifest& Manifest() const noexcept { return manifest_; }

private:
    std::unique_ptr<TStream> OpenVolume(std::int32_t volume, const std::string& fileName);

    struct VolumeSlot {
        std::mutex Mutex;  // held while the volume is checked
        std::shared_ptr<CheckedFile> File;
    };

    MediumManifest manifest_;
    // Each volume's checked file (volume 1 first), kept open (and locked
    // against writers) until this object goes. The component's workers may
    // open volumes at once.
    std::vector<VolumeSlot> slots_;
    std::shared_ptr<CheckedFile> carried_;  // a single-file setup's archive
};

}  // namespace qarv
