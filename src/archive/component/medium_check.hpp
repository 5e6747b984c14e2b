#pragma once
// Holding a medium to the record its loader was made with (medium_manifest):
// no byte of a volume, or of the archive inside a single-file setup, is used
// (the directory included) before it is known to be the one recorded, and
// each is read only through the file that was opened for it (checked_file).
// With a record of block lists every block is checked as it is read, by
// the thread that reads it; with a record of whole parts each part is hashed
// whole when it is first opened. The loader binds its component this way,
// and so does the tool; `qarv test` also names every file that does not
// belong.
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

// A medium just written: its record in block-list form (its list offset
// left to whoever places the lists) and the lists' bytes, each volume read
// back from `volumePaths` (volume 1 first). The reason names the volume that
// cannot be read.
struct MeasuredMedium {
    MediumManifest Manifest;
    std::vector<std::uint8_t> BlockLists;
};
[[nodiscard]] Outcome<MeasuredMedium> MeasureVolumes(const std::vector<std::string>& volumePaths);

class MediumCheck {
public:
    // `programPath`: the program that carries the record, and with it the
    // block-digest lists of a record of block lists.
    MediumCheck(MediumManifest manifest, std::string programPath);

    // A single-file setup: points `archive` at the archive inside the
    // program, every read going through the checked file, which stays open
    // while this object lives. EMediumMismatch with kDamagedSetupProgram when
    // it is not the one recorded.
    void BindCarriedArchive(TQarvCompress& archive);

    // Volumes: points `archive` at `volume1Path` and checks at once that the
    // medium has the recorded number of volumes (each there, none beyond)
    // and, with block lists, that each has its size, opening them all;
    // with whole parts each volume is hashed when the component first opens
    // it. EMediumMismatch naming the first file that does not belong. The
    // volumes stay open while this object lives; it must outlive the
    // component's use of them.
    void BindVolumes(TQarvCompress& archive, const std::string& volume1Path);

    // Every volume against the record, for a report: one line per file that
    // does not belong (named as `volume1Path`'s siblings); empty when all do.
    // With block lists, what is checked here is each volume's size (and the
    // lists); their bytes are checked as a bound component reads them.
    [[nodiscard]] std::vector<std::string> CheckAllVolumes(const std::string& volume1Path);

    [[nodiscard]] const MediumManifest& Manifest() const noexcept { return manifest_; }

private:
    // The lists of a record of block lists, read from the program and
    // matched against the record; the reason when the program does not
    // carry them. ReadBlockLists raises EMediumMismatch with
    // kDamagedSetupProgram instead.
    [[nodiscard]] Outcome<> LoadBlockLists();
    void ReadBlockLists();
    // Part `index` (volume index + 1) of `path`, opened as the record knows it.
    [[nodiscard]] CheckedFile::Opened OpenPart(std::size_t index, const std::string& path, std::uint64_t offset,
                                               bool wholeFile, std::string mismatchMessage) const;
    std::unique_ptr<TStream> OpenVolume(std::int32_t volume, const std::string& fileName);
    // Raises EMediumMismatch: written once, for the size of the loader.
    [[noreturn, gnu::noinline]] static void Refuse(const std::string& message);
    [[noreturn, gnu::noinline]] static void RefuseDamaged();  // kDamagedSetupProgram

    struct VolumeSlot {
        std::mutex Mutex;  // held while the volume is opened (and, whole-part form, hashed)
        std::shared_ptr<CheckedFile> File;
    };

    MediumManifest manifest_;
    std::string programPath_;
    BlockDigests blocks_;  // block lists: every part's, one after another
    // Each volume's checked file (volume 1 first), kept open (and locked
    // against writers) until this object goes. The component's workers may
    // open volumes at once.
    std::vector<VolumeSlot> slots_;
    std::shared_ptr<CheckedFile> carried_;  // a single-file setup's archive
};

}  // namespace qarv
