#pragma once
// The archive inside one program: the loader's image, then the archive as its
// only volume, in one file under the name given, made executable, a Windows
// program's checksum field computed over the whole file. The image carries
// the record of its archive (loader_manifest.hpp): where it starts, its size
// and SHA-256, filled in once the archive is whole. The file is filled
// as a work file beside its target and moved over it in one step. Offsets
// count from the archive's start, where the single-file locator finds it,
// not from the file's.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "archive/writer/archive_output.hpp"
#include "image/pe_checksum.hpp"
#include "platform/TFileStream.hpp"
#include "platform/work_file.hpp"

namespace qarv {

// A program file on its own, `image` whole (a medium's loader beside its
// volumes): written as a work file beside `path`, a Windows program's
// checksum computed, made executable and moved over `path` in one step.
// EArchiveWriter naming `path` on failure.
void WriteProgramFile(const std::string& path, std::vector<std::uint8_t> image);

class ProgramWriter final : public ArchiveOutput {
public:
    // Creates the work file and writes the image, with room for the record,
    // at once. `archiveLimit` caps the archive, as it caps a volume.
    // EArchiveWriter when the image has no place for the record.
    ProgramWriter(std::string path, std::span<const std::uint8_t> image, std::int64_t archiveLimit);
    ~ProgramWriter() override = default;
    ProgramWriter(const ProgramWriter&) = delete;
    ProgramWriter& operator=(const ProgramWriter&) = delete;

    void Write(const std::uint8_t* data, std::size_t size) override;
    [[nodiscard]] VolumePosition End() const noexcept override { return {1, offset_}; }
    void PatchVolume1(std::int64_t offset, const std::uint8_t* data, std::size_t size) override;
    std::vector<std::string> Commit() override;

private:
    std::string path_;
    std::int64_t imageSize_ = 0;
    std::uint64_t recordOffset_ = 0;  // where the image holds the archive's record
    std::int64_t limit_;
    std::optional<std::size_t> checksumField_;  // a Windows program's: summed over the whole file
    std::optional<PeChecksumSum> checksum_;
    // The work file, declared first so that its stream is closed before an
    // abandoned file is removed.
    std::unique_ptr<platform::WorkFile> work_;
    std::unique_ptr<platform::TFileStream> file_;
    std::int64_t offset_ = 0;  // bytes of the archive written
};

}  // namespace qarv
