#pragma once
// The output side of the archive writer: one byte stream cut into numbered
// volume files (name.1, name.2, ...) of at most a given size each.
//
// Each volume is written to a work file beside its target and only put in
// place by Commit, which replaces the earlier archive's volumes (the stale
// higher ones too) all or nothing, so a failure never leaves a half-written or
// mixed archive and never harms a file that was already there; until Commit
// the destructor, or an interrupt, removes every file this object created.
//
// A program image given at construction makes it write one program instead:
// the image, then the archive as its only volume, in one file under the name
// given, made executable, a Windows program's checksum field computed over
// the whole file; it is filled as a work file beside its target and moved
// over it in one step. Offsets then count from the archive's
// start, where the single-file locator finds it, not from the file's.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/TFileStream.hpp"
#include "image/pe_checksum.hpp"
#include "platform/work_file.hpp"

namespace qarv {

// A byte's place in the archive: volume number (1-based) and offset in it.
struct VolumePosition {
    int Volume = 1;
    std::int64_t Offset = 0;
    friend bool operator==(const VolumePosition&, const VolumePosition&) = default;
};

// A file that an earlier run writing the same output left behind when it was
// killed (an interrupt removes its own; SIGKILL or a power cut cannot).
struct WriterLeftover {
    std::string Path;    // in the output's folder, as the output names that folder
    std::string Target;  // the program or volume it was made for
    // An earlier volume moved aside whose own name is now empty: it may be
    // the only copy of that volume, so it is to be kept, and named.
    bool MayBeOnlyCopy = false;
};

// What killed runs writing `output` (as given to QarvArchiveWriter::Write;
// `program` when a program image is set) left, in name order: the work files
// made for that program or for a volume of that archive, and nothing else.
// Call it while holding the output's lock, so that none belongs to a run
// still going.
[[nodiscard]] std::vector<WriterLeftover> FindLeftovers(const std::string& output, bool program);

class VolumeSetWriter {
public:
    // Creates (the working file of) volume 1 at once. `volumeLimit` caps every volume.
    VolumeSetWriter(std::string volume1Path, std::int64_t volumeLimit, int maxVolumes,
                    std::span<const std::uint8_t> programImage = {});
    ~VolumeSetWriter();
    VolumeSetWriter(const VolumeSetWriter&) = delete;
    VolumeSetWriter& operator=(const VolumeSetWriter&) = delete;

    // Appends bytes, moving on to the next volume whenever one is full. A new
    // volume is begun only when a byte needs it, so no volume is ever empty
    // (volume 1 aside).
    void Write(const std::uint8_t* data, std::size_t size);
    // Where the next byte appended would go, counting a full volume as
    // still current: its offset is then the volume's size.
    [[nodiscard]] VolumePosition End() const noexcept { return {volumeCount_, offset_}; }
    // Overwrites bytes of volume 1 that were appended as zeros (the room
    // reserved for the directory).
    void PatchVolume1(std::int64_t offset, const std::uint8_t* data, std::size_t size);
    // Finishes every volume and puts the set in place of the earlier archive,
    // removing that archive's volumes beyond the new last one. Returns the volume paths.
    std::vector<std::string> Commit();

private:
    struct Volume {
        std::string Path;  // final name
        // The file written until Commit, under a work name beside Path;
        // declared first so that its stream below is closed before an
        // abandoned file is removed.
        std::unique_ptr<platform::WorkFile> Work;
        std::unique_ptr<platform::TFileStream> File;
    };

    void BeginVolume();
    void CloseVolume(Volume& volume);
    void Discard() noexcept;
    [[noreturn]] void FailWrite(const Volume& volume, const std::string& reason) const;

    std::string volume1Path_;
    std::int64_t programSize_ = 0;  // bytes in front of the archive in volume 1
    bool program_ = false;
    std::optional<std::size_t> checksumField_;  // a Windows program's: summed over the whole file
    std::optional<PeChecksumSum> checksum_;
    std::int64_t limit_;
    int maxVolumes_;
    std::vector<Volume> volumes_;
    int volumeCount_ = 0;
    std::int64_t offset_ = 0;
    bool committed_ = false;
};

}  // namespace qarv
