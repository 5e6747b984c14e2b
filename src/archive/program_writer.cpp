#include "archive/program_writer.hpp"

#include <filesystem>

#include "archive/EArchiveWriter.hpp"
#include "archive/output_files.hpp"
#include "util/little_endian.hpp"

namespace qarv {

ProgramWriter::ProgramWriter(std::string path, std::span<const std::uint8_t> image, std::int64_t archiveLimit)
    : path_(std::move(path)),
      imageSize_(static_cast<std::int64_t>(image.size())),
      limit_(archiveLimit),
      checksumField_(PeChecksumField(image)) {
    if (checksumField_) {
        checksum_.emplace(*checksumField_);
        checksum_->Add(0, image);
    }
    work_ = CreateWorkFile(path_);
    file_ = work_->TakeStream();
    WriteTo(*file_, path_, image.data(), image.size());
}

void ProgramWriter::Write(const std::uint8_t* data, std::size_t size) {
    // Comparing with the room left avoids overflow in offset_ + size. With a limit of 100 and 90
    // bytes written, 10 more pass and 11 throw before anything is written.
    if (size > static_cast<std::size_t>(limit_ - offset_))
        throw EArchiveWriter("The archive of " + path_ + " needs more than one volume, the most a program holds");
    WriteTo(*file_, path_, data, size);
    if (checksum_) checksum_->Add(static_cast<std::uint64_t>(imageSize_ + offset_), {data, size});
    offset_ += static_cast<std::int64_t>(size);
}

// With a 1000-byte image, offset 16 lands at file byte 1016. offset_ does not move, so a patch
// must stay within bytes already written or Commit would measure too little.
void ProgramWriter::PatchVolume1(std::int64_t offset, const std::uint8_t* data, std::size_t size) {
    PatchAt(*file_, path_, imageSize_ + offset, data, size);
    // The zeros these bytes replace added nothing to the sum.
    if (checksum_) checksum_->Add(static_cast<std::uint64_t>(imageSize_ + offset), {data, size});
}

std::vector<std::string> ProgramWriter::Commit() {
    if (checksum_) {
        std::uint8_t field[4];
        PutLe32(field, checksum_->Value(static_cast<std::uint64_t>(imageSize_ + offset_)));
        PatchAt(*file_, path_, static_cast<std::int64_t>(*checksumField_), field, sizeof field);
    }
    SyncAndClose(*file_, path_);
    file_.reset();
    // Started as it is, like the loader it carries.
    std::error_code error;
    std::filesystem::permissions(work_->Path(),
                                 std::filesystem::perms::owner_exec | std::filesystem::perms::group_exec |
                                     std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add, error);
    if (error) throw EArchiveWriter("Cannot make " + work_->Path() + " executable: " + error.message());
    if (const Outcome<> moved = work_->Commit(); !moved) throw EArchiveWriter("Cannot replace " + path_ + ": " + moved.Reason());
    return {path_};
}

}  // namespace qarv
