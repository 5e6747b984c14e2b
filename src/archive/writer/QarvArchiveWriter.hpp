#pragma once
// Builds an archive that TQarvCompress reads: volume 1 begins with the record
// count, a reserved byte and the directory records back to back from offset
// 5; the compressed members follow in order, running on into name.2, name.3,
// ... when a volume size is set.
//
// Members are encoded as a stream straight into the volumes, so memory stays
// constant whatever their size: room for the directory is reserved first and
// the records are written once every member's place is known. The output
// depends only on the members (names, versions, dates, bytes) and the volume
// size. Everything the format cannot hold is refused with EArchiveWriter,
// names and versions when they are added, sizes as soon as they are known; a
// source file that changes while it is read is refused too. A failed Write
// leaves no volume behind and the previous archive, if any, as it was.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "archive/writer/EArchiveWriter.hpp"
#include "archive/format/TFileHeaderRec.hpp"
#include "archive/format/medium_options.hpp"
#include "archive/format/archive_format.hpp"

namespace qarv {

// The stored form of a file date: rounded down to the two-second resolution
// at which extraction sets it on the target. A target extracted earlier then
// carries exactly the stored date, so the by-date overwrite rule leaves it in
// place instead of finding it older on every run.
[[nodiscard]] double StoredFileDate(double fileDate) noexcept;

// The bounds the writer enforces. The defaults are the format's own; a caller
// may tighten them (media of a known size, or tests reaching a bound cheaply).
struct ArchiveLimits {
    std::int64_t MaxVolumeSize = kMaxArchiveVolumeSize;
    std::int64_t MaxMemberSize = kMaxMemberSize;  // original and compressed alike
    int MaxVolumes = kMaxArchiveVolumes;
};

struct ArchiveWriteResult {
    std::vector<std::string> VolumePaths;  // name.1, name.2, ...
    std::vector<TFileHeaderRec> Records;   // as written, in directory order
};

class QarvArchiveWriter {
public:
    explicit QarvArchiveWriter(ArchiveLimits limits = {}) noexcept : limits_(limits) {}

    // The largest size of each volume; 0 (the default) puts everything in
    // volume 1, which may then grow to the largest volume size (2 GiB less one byte).
    void SetVolumeSize(std::int64_t bytes);

    // Whether each record carries an integrity tag (a CRC-32 of the member's
    // bytes in its reserved bytes); on by default.
    void SetChecksums(bool on) noexcept { checksums_ = on; }

    // A program to carry the archive: Write then writes one file under the
    // name given, this image followed by the archive as its only volume
    // (no volume size), made executable. Empty: volumes, as by default.
    void SetProgramImage(std::vector<std::uint8_t> image);

    // No stored date is later than this one (SOURCE_DATE_EPOCH, for builds
    // that must give the same bytes from sources touched since); none: no cap.
    void SetLatestDate(std::optional<double> date) noexcept {
        latestDate_ = date ? std::optional<double>(StoredFileDate(*date)) : std::nullopt;
    }

    // What the medium asks of the loader, and its names' code page
    // (medium_options.hpp); nothing recorded by default.
    void SetMediumOptions(const MediumOptions& options) noexcept { mediumOptions_ = options; }

    // A member read from a file at Write time; its date is the file's
    // modification date unless `fileDate` is given.
    void AddFile(std::string sourcePath, std::string storedName, std::string version = {},
                 std::optional<double> fileDate = std::nullopt);
    // A member whose bytes are given.
    void AddMemory(std::string storedName, std::vector<std::uint8_t> data, double fileDate, std::string version = {});

    [[nodiscard]] std::size_t MemberCount() const noexcept { return members_.size(); }
    // The original bytes of all members: the total of the progress that Write
    // reports, for a host to show before Write begins. Files count their size
    // as found when they were added.
    [[nodiscard]] std::int64_t InputSize() const noexcept { return inputSize_; }

    // Called once a member is written, with its record (NextHeader not yet set).
    std::function<void(const TFileHeaderRec&)> OnMemberWritten;
    // Called as input is consumed, block by block: the original bytes done so
    // far out of InputSize().
    std::function<void(std::int64_t done, std::int64_t total)> OnProgress;

    // Writes the archive whose volume 1 is `archivePath` with its extension
    // replaced by ".1", the name under which the reader looks for it; with a
    // program image, the program named `archivePath` as it is.
    ArchiveWriteResult Write(const std::string& archivePath) const;

private:
    struct Member {
        std::string Name;
        std::string Version;
        std::string SourcePath;  // empty: Data holds the bytes
        std::vector<std::uint8_t> Data;
        std::optional<double> Date;
    };

    void CheckMemberSize(const std::string& name, std::int64_t size, const char* what) const;
    // A stored date, no later than SOURCE_DATE_EPOCH's when one is set.
    [[nodiscard]] double CappedDate(double date) const noexcept;
    // Feeds a source file's bytes to `take` block by block through `block`;
    // its date to store. The file must not change while it is read.
    double ReadSourceFile(const Member& member, std::vector<std::uint8_t>& block,
                          const std::function<void(std::span<const std::uint8_t>)>& take) const;
    static void CheckNameAndVersion(const std::string& name, const std::string& version);

    ArchiveLimits limits_;
    std::int64_t volumeSize_ = 0;
    bool checksums_ = true;
    std::vector<std::uint8_t> programImage_;
    std::optional<double> latestDate_;
    MediumOptions mediumOptions_;
    std::vector<Member> members_;
    std::int64_t inputSize_ = 0;
};

}  // namespace qarv
