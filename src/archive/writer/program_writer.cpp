#include "archive/writer/program_writer.hpp"

#include <algorithm>

#include "archive/writer/EArchiveWriter.hpp"
#include "archive/medium/block_digests.hpp"
#include "archive/medium/loader_manifest.hpp"
#include "archive/writer/output_files.hpp"
#include "platform/files.hpp"
#include "util/little_endian.hpp"

namespace qarv {

namespace {

// Started as it is, like the loader it carries; then put in place.
void MakeExecutableAndCommit(platform::WorkFile& work, const std::string& path) {
    if (const Outcome<> made = platform::MakeExecutable(work.Path()); !made)
        throw EArchiveWriter("Cannot make " + work.Path() + " executable: " + made.Reason());
    if (const Outcome<> moved = work.Commit(); !moved)
        throw EArchiveWriter("Cannot replace " + path + ": " + moved.Reason());
}

// The record as the image first carries it: where the archive will start;
// the rest (where its block lists start, its size and their digest) zero
// until the archive is whole.
MediumManifest ArchiveRecord(std::uint64_t archiveOffset, ManifestPart archive = {}, std::uint64_t listsOffset = 0) {
    return {MediumKind::CarriedArchive, archiveOffset, {archive}, RecordForm::BlockLists, listsOffset};
}

// The bytes of the record that the archive decides, written once it is whole.
constexpr std::size_t kFilledFrom = kManifestHeaderSize;

}  // namespace

ProgramWriter::ProgramWriter(std::string path, std::span<const std::uint8_t> loaderImage, std::int64_t archiveLimit)
    : path_(std::move(path)), limit_(archiveLimit) {
    Outcome<LoaderWithManifest> bound = PlaceMediumManifest(loaderImage, EncodeMediumManifest(ArchiveRecord(0)));
    if (!bound) throw EArchiveWriter("Cannot make " + path_ + " from its loader: " + bound.Reason());
    std::vector<std::uint8_t>& image = bound->Image;
    imageSize_ = static_cast<std::int64_t>(image.size());
    recordOffset_ = bound->RecordOffset;
    // The archive starts where the image ends: the record says so, in the
    // same number of bytes.
    const std::vector<std::uint8_t> record = EncodeMediumManifest(ArchiveRecord(image.size()));
    std::copy(record.begin(), record.end(), image.begin() + static_cast<std::ptrdiff_t>(recordOffset_));
    checksumField_ = PeChecksumField(image);
    if (checksumField_) {
        checksum_.emplace(*checksumField_);
        checksum_->Add(0, image);
    }
    work_ = CreateWorkFile(path_);
    file_ = work_->TakeStream();
    WriteTo(*file_, path_, image.data(), image.size());
}

void ProgramWriter::Write(const std::uint8_t* data, std::size_t size) {
    if (size > static_cast<std::size_t>(limit_ - offset_))
        throw EArchiveWriter("The archive of " + path_ + " needs more than one volume, the most a program holds");
    WriteTo(*file_, path_, data, size);
    if (checksum_) checksum_->Add(static_cast<std::uint64_t>(imageSize_ + offset_), {data, size});
    offset_ += static_cast<std::int64_t>(size);
}

void ProgramWriter::PatchVolume1(std::int64_t offset, const std::uint8_t* data, std::size_t size) {
    PatchAt(*file_, path_, imageSize_ + offset, data, size);
    // The zeros these bytes replace added nothing to the sum.
    if (checksum_) checksum_->Add(static_cast<std::uint64_t>(imageSize_ + offset), {data, size});
}

std::vector<std::string> ProgramWriter::Commit() {
    // The archive as written, directory included, read back and hashed block
    // by block; the lists follow the archive, and the record's zeros take
    // where they start, the archive's size and the digest of its list.
    const auto archiveSize = static_cast<std::uint64_t>(offset_);
    const Outcome<BlockDigests> blocks = HashBlocks(*file_, static_cast<std::uint64_t>(imageSize_), archiveSize);
    if (!blocks) throw EArchiveWriter("Cannot read back " + path_ + ": " + blocks.Reason());
    const BlockDigests& lists = *blocks;
    const std::uint64_t listsAt = static_cast<std::uint64_t>(imageSize_) + archiveSize;
    PatchAt(*file_, path_, static_cast<std::int64_t>(listsAt), lists.data(), lists.size());
    if (checksum_) checksum_->Add(listsAt, lists);

    const std::vector<std::uint8_t> record = EncodeMediumManifest(
        ArchiveRecord(static_cast<std::uint64_t>(imageSize_), {archiveSize, Sha256Of(lists)}, listsAt));
    const std::span<const std::uint8_t> filled = std::span(record).subspan(kFilledFrom);
    const auto filledAt = static_cast<std::int64_t>(recordOffset_ + kFilledFrom);
    PatchAt(*file_, path_, filledAt, filled.data(), filled.size());
    if (checksum_) checksum_->Add(static_cast<std::uint64_t>(filledAt), filled);
    if (checksum_) {
        std::uint8_t field[4];
        PutLe32(field, checksum_->Value(listsAt + lists.size()));
        PatchAt(*file_, path_, static_cast<std::int64_t>(*checksumField_), field, sizeof field);
    }
    SyncAndClose(*file_, path_);
    file_.reset();
    MakeExecutableAndCommit(*work_, path_);
    return {path_};
}

void WriteProgramFile(const std::string& path, std::vector<std::uint8_t> image) {
    if (const std::optional<std::size_t> field = PeChecksumField(image)) {
        std::uint8_t sum[4];
        PutLe32(sum, PeChecksum(image, *field));
        std::copy(std::begin(sum), std::end(sum), image.begin() + static_cast<std::ptrdiff_t>(*field));
    }
    const std::unique_ptr<platform::WorkFile> work = CreateWorkFile(path);
    {
        const std::unique_ptr<platform::TFileStream> file = work->TakeStream();
        WriteTo(*file, path, image.data(), image.size());
        SyncAndClose(*file, path);
    }
    MakeExecutableAndCommit(*work, path);
}

}  // namespace qarv
