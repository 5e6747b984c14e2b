#pragma once
// The archive as one byte stream cut into numbered volume files (name.1,
// name.2, ...) of at most a given size each.
//
// Each volume is written to a work file beside its target and only put in
// place by Commit, which replaces the earlier archive's volumes (the stale
// higher ones too) all or nothing, so a failure never leaves a half-written or
// mixed archive and never harms a file that was already there; until Commit
// the destructor, or an interrupt, removes every file this object created.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archive/writer/archive_output.hpp"
#include "platform/TFileStream.hpp"
#include "platform/work_file.hpp"

namespace qarv {

class VolumeSetWriter final : public ArchiveOutput {
public:
    // Creates (the work file of) volume 1 at once. `volumeLimit` caps every volume.
    VolumeSetWriter(std::string volume1Path, std::int64_t volumeLimit, int maxVolumes);
    ~VolumeSetWriter() override;
    VolumeSetWriter(const VolumeSetWriter&) = delete;
    VolumeSetWriter& operator=(const VolumeSetWriter&) = delete;

    // Moves on to the next volume whenever one is full. A new volume is begun
    // only when a byte needs it, so no volume is ever empty (volume 1 aside).
    void Write(const std::uint8_t* data, std::size_t size) override;
    [[nodiscard]] VolumePosition End() const noexcept override { return {volumeCount_, offset_}; }
    void PatchVolume1(std::int64_t offset, const std::uint8_t* data, std::size_t size) override;
    // Also removes the earlier archive's volumes beyond the new last one.
    std::vector<std::string> Commit() override;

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

    std::string volume1Path_;
    std::int64_t limit_;
    int maxVolumes_;
    std::vector<Volume> volumes_;
    int volumeCount_ = 0;
    std::int64_t offset_ = 0;
    bool committed_ = false;
};

}  // namespace qarv
