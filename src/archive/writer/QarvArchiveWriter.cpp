#include "archive/writer/QarvArchiveWriter.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>

#include "archive/writer/program_writer.hpp"
#include "archive/writer/volume_set_writer.hpp"
#include "codec/QarvEncoder.hpp"
#include "platform/TFileStream.hpp"
#include "platform/system_error.hpp"
#include "util/crc32.hpp"
#include "util/dates.hpp"

namespace qarv {
namespace {

constexpr std::size_t kReadBlock = 1 << 16;

}  // namespace

double StoredFileDate(double fileDate) noexcept {
    // Extraction sets a target's date through the packed form, which holds
    // the years 1980 to 2099 only; a date outside (a 1970 time stamp from a
    // reproducible build, say) would make every extraction of the member
    // fail, so it is stored as the nearest date the target can carry.
    static const double kEarliest = EncodeDateTime({1980, 1, 1, 0, 0, 0, 0});
    static const double kLatest = EncodeDateTime({2099, 12, 31, 23, 59, 58, 0});
    if (!(fileDate >= kEarliest)) return kEarliest;  // NaN too
    if (fileDate > kLatest) return kLatest;
    DateParts parts = DecodeDateTime(fileDate);
    parts.Second -= parts.Second % 2;
    parts.Millisecond = 0;
    return EncodeDateTime(parts);
}

void QarvArchiveWriter::SetVolumeSize(std::int64_t bytes) {
    if (bytes < 0) throw EArchiveWriter("The volume size cannot be negative: " + std::to_string(bytes));
    if (bytes > limits_.MaxVolumeSize)
        throw EArchiveWriter("The volume size " + std::to_string(bytes) + " is too large: a volume holds at most " +
                             std::to_string(limits_.MaxVolumeSize) + " bytes");
    if (bytes > 0 && !programImage_.empty())
        throw EArchiveWriter("A program carries its archive in one volume: no volume size");
    volumeSize_ = bytes;
}

void QarvArchiveWriter::SetProgramImage(std::vector<std::uint8_t> image) {
    if (!image.empty() && volumeSize_ > 0)
        throw EArchiveWriter("A program carries its archive in one volume: no volume size");
    programImage_ = std::move(image);
}

void QarvArchiveWriter::CheckMemberSize(const std::string& name, std::int64_t size, const char* what) const {
    if (size > limits_.MaxMemberSize)
        throw EArchiveWriter(std::string("The ") + what + " of " + name + " exceeds " +
                             std::to_string(limits_.MaxMemberSize) + " bytes, the most a member can hold");
}

void QarvArchiveWriter::CheckNameAndVersion(const std::string& name, const std::string& version) {
    switch (CheckStoredName(name)) {
        case StoredNameFault::None: break;
        case StoredNameFault::Blank: throw EArchiveWriter("A member name cannot be blank");
        case StoredNameFault::LookupEnd:
            throw EArchiveWriter("The member name " + name + " contains a '" + kLookupNameEnd + "'");
        case StoredNameFault::TooLong:
            throw EArchiveWriter("The member name " + name + " is " + std::to_string(name.size()) +
                                 " bytes long; at most " + std::to_string(kMaxNameLength) + " fit");
        // The rules of the systems the files go to are the caller's choice
        // (qarv create checks them); the format alone holds these names.
        case StoredNameFault::Separator:
        case StoredNameFault::ForbiddenCharacter:
        case StoredNameFault::ControlCharacter:
        case StoredNameFault::DeviceName:
        case StoredNameFault::TrailingDotOrSpace: break;
    }
    if (version.size() > kMaxVersionLength)
        throw EArchiveWriter("The version text " + version + " of " + name + " is " + std::to_string(version.size()) +
                             " bytes long; at most " + std::to_string(kMaxVersionLength) + " fit");
}

void QarvArchiveWriter::AddFile(std::string sourcePath, std::string storedName, std::string version,
                                std::optional<double> fileDate) {
    CheckNameAndVersion(storedName, version);
    if (sourcePath.empty()) throw EArchiveWriter("The source file of " + storedName + " has no name");
    // A file that cannot be measured counts nothing here; Write reports it when it opens it.
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(sourcePath, ec);
    if (!ec) {
        // Refused now, from its size, rather than after 2 GiB were read; a
        // file that grows later is still caught while it is read.
        const auto bytes = static_cast<std::int64_t>(std::min<std::uintmax_t>(size, INT64_MAX));
        CheckMemberSize(storedName, bytes, "size");
        inputSize_ += bytes;
    }
    members_.push_back({std::move(storedName), std::move(version), std::move(sourcePath), {}, fileDate});
}

void QarvArchiveWriter::AddMemory(std::string storedName, std::vector<std::uint8_t> data, double fileDate,
                                  std::string version) {
    CheckNameAndVersion(storedName, version);
    CheckMemberSize(storedName, static_cast<std::int64_t>(data.size()), "size");
    inputSize_ += static_cast<std::int64_t>(data.size());
    members_.push_back({std::move(storedName), std::move(version), {}, std::move(data), fileDate});
}

namespace {

// The encoder of every member in turn, writing into the volumes; it counts
// the compressed bytes of the member being written so that a member that
// outgrows the format is refused as it grows.
class MemberEncoder {
public:
    using SizeCheck = std::function<void(const std::string& name, std::int64_t compressed)>;

    MemberEncoder(ArchiveOutput& volumes, SizeCheck check)
        : check_(std::move(check)),
          encoder_(std::make_unique<QarvEncoder>([this, &volumes](const std::uint8_t* data, std::size_t size) {
              compressed_ += static_cast<std::int64_t>(size);
              check_(*name_, compressed_);
              volumes.Write(data, size);
          })) {}

    void Begin(const std::string& name) {
        name_ = &name;
        compressed_ = 0;
    }
    void Write(std::span<const std::uint8_t> data) { encoder_->Write(data); }
    void Finish() { encoder_->Finish(); }
    [[nodiscard]] std::int64_t Compressed() const noexcept { return compressed_; }

private:
    SizeCheck check_;
    const std::string* name_ = nullptr;
    std::int64_t compressed_ = 0;
    std::unique_ptr<QarvEncoder> encoder_;  // its tables are too large for the stack
};

// Zeros in front of the members: the directory's room, filled in at the end.
void ReserveDirectory(ArchiveOutput& volumes, std::int64_t size, std::vector<std::uint8_t>& block) {
    std::fill(block.begin(), block.end(), 0);
    for (std::int64_t left = size; left > 0;) {
        const std::size_t n = left < static_cast<std::int64_t>(block.size()) ? static_cast<std::size_t>(left) : block.size();
        volumes.Write(block.data(), n);
        left -= static_cast<std::int64_t>(n);
    }
}

// Where a member's bytes landed, from where the volumes stood before and
// after it. A member without compressed bytes sits at the end of the data so
// far, its last offset one before its first; the first byte of any other
// member goes to the next volume when the current one is full.
void SetPlace(TFileHeaderRec& record, VolumePosition start, VolumePosition end, std::int64_t compressed,
              std::int64_t limit) {
    VolumePosition first = start;
    VolumePosition last{start.Volume, start.Offset - 1};
    if (compressed > 0) {
        if (start.Offset >= limit) first = {start.Volume + 1, 0};
        last = {end.Volume, end.Offset - 1};
    }
    record.SetFirstVolume(static_cast<std::uint8_t>(first.Volume));
    record.SetDataOffset(static_cast<std::int32_t>(first.Offset));
    record.SetLastVolume(static_cast<std::uint8_t>(last.Volume));
    record.SetLastOffset(static_cast<std::int32_t>(last.Offset));
}

// The directory: count, reserved byte 0, then the records in a contiguous
// chain, each pointing at the next; the last one's link, which readers never
// follow, carries the medium's options (0 when there are none).
std::vector<std::uint8_t> DirectoryBytes(std::vector<TFileHeaderRec>& records, const MediumOptions& medium) {
    std::vector<std::uint8_t> directory(static_cast<std::size_t>(DirectorySize(static_cast<std::int64_t>(records.size()))), 0);
    PutLe32(directory.data(), static_cast<std::uint32_t>(records.size()));
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::int64_t next = i + 1 < records.size() ? DirectorySize(static_cast<std::int64_t>(i + 1))
                                                          : EncodeMediumOptions(medium);
        records[i].SetNextHeader(static_cast<std::int32_t>(next));
        std::memcpy(directory.data() + DirectorySize(static_cast<std::int64_t>(i)), records[i].Bytes.data(),
                    TFileHeaderRec::kSize);
    }
    return directory;
}

}  // namespace

double QarvArchiveWriter::CappedDate(double date) const noexcept {
    return latestDate_ && date > *latestDate_ ? *latestDate_ : date;
}

double QarvArchiveWriter::ReadSourceFile(const Member& member, std::vector<std::uint8_t>& block,
                                         const std::function<void(std::span<const std::uint8_t>)>& take) const {
    std::unique_ptr<platform::TFileStream> file;
    try {
        file = std::make_unique<platform::TFileStream>(member.SourcePath, platform::FileMode::OpenReadShared);
    } catch (const platform::EFOpenError& e) {
        throw EArchiveWriter("Cannot open " + member.SourcePath + ": " + e.Reason);
    }
    const auto state = [&] {
        std::optional<platform::FileState> now = file->State();
        if (!now) throw EArchiveWriter("Cannot read " + member.SourcePath + ": " + platform::LastSystemErrorText());
        return *now;
    };
    // What the file looked like when opened: the bytes read must be exactly
    // those, or the member would be stored torn or short.
    const platform::FileState opened = state();
    double date = 0;
    if (member.Date) {
        date = *member.Date;
    } else {
        const std::optional<double> modified = file->LastWriteDate();
        if (!modified) throw EArchiveWriter("Cannot read the modification date of " + member.SourcePath);
        date = StoredFileDate(*modified);
    }
    std::int64_t read = 0;
    for (;;) {
        std::size_t n = 0;
        try {
            n = file->Read(block.data(), block.size());
        } catch (const platform::EFReadError& e) {
            throw EArchiveWriter("Cannot read " + member.SourcePath + ": " + e.Reason);
        }
        read += static_cast<std::int64_t>(n);
        if (n > 0) take({block.data(), n});
        if (n < block.size()) break;  // the end of the file
    }
    if (read != opened.Size || state() != opened)
        throw EArchiveWriter("The file " + member.SourcePath + " changed while it was read");
    return date;
}

ArchiveWriteResult QarvArchiveWriter::Write(const std::string& archivePath) const {
    const std::int64_t limit = volumeSize_ > 0 ? volumeSize_ : limits_.MaxVolumeSize;
    const std::int64_t directorySize = DirectorySize(static_cast<std::int64_t>(members_.size()));
    if (directorySize > limit)
        throw EArchiveWriter("The directory of " + std::to_string(members_.size()) + " members needs " +
                             std::to_string(directorySize) + " bytes, more than the volume size of " +
                             std::to_string(limit) + " bytes");

    std::unique_ptr<ArchiveOutput> output;
    if (programImage_.empty())
        output = std::make_unique<VolumeSetWriter>(VolumeName(archivePath, 1), limit, limits_.MaxVolumes);
    else
        output = std::make_unique<ProgramWriter>(archivePath, programImage_, limit);
    ArchiveOutput& volumes = *output;
    std::vector<std::uint8_t> block(kReadBlock);
    ReserveDirectory(volumes, directorySize, block);
    MemberEncoder encoder(volumes, [this](const std::string& name, std::int64_t compressed) {
        CheckMemberSize(name, compressed, "compressed size");
    });

    std::int64_t inputDone = 0;
    ArchiveWriteResult result;
    result.Records.reserve(members_.size());
    for (const Member& member : members_) {
        encoder.Begin(member.Name);
        std::int64_t original = 0;
        std::uint32_t crc = 0;
        const VolumePosition start = volumes.End();
        // Each block of the member's bytes: counted, checked, summed, encoded, reported.
        const auto take = [&](std::span<const std::uint8_t> data) {
            original += static_cast<std::int64_t>(data.size());
            CheckMemberSize(member.Name, original, "size");
            if (checksums_) crc = Crc32(data, crc);
            encoder.Write(data);
            inputDone += static_cast<std::int64_t>(data.size());
            if (OnProgress) OnProgress(inputDone, inputSize_);
        };
        double date = member.Date.value_or(0.0);
        if (member.SourcePath.empty())
            take(member.Data);
        else
            date = ReadSourceFile(member, block, take);
        encoder.Finish();

        TFileHeaderRec record;
        record.SetFileDate(CappedDate(date));
        record.SetFileName(member.Name);
        record.SetFileVersion(member.Version);
        SetPlace(record, start, volumes.End(), encoder.Compressed(), limit);
        record.SetOriginalSize(static_cast<std::int32_t>(original));
        record.SetCompressedSize(static_cast<std::int32_t>(encoder.Compressed()));
        if (checksums_) record.SetIntegrityTag(crc);
        if (OnMemberWritten) OnMemberWritten(record);
        result.Records.push_back(record);
    }

    const std::vector<std::uint8_t> directory = DirectoryBytes(result.Records, mediumOptions_);
    volumes.PatchVolume1(0, directory.data(), directory.size());
    result.VolumePaths = volumes.Commit();
    return result;
}

}  // namespace qarv
