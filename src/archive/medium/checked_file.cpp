#include "archive/medium/checked_file.hpp"

#include <algorithm>
#include <cstring>

namespace qarv {
namespace {

using platform::EFReadError;
using platform::TFileStream;

// What the reader of one checked part hands out: the block that holds its
// position, fetched (and hashed again) when the position leaves it.
class CheckedReader final : public TStream {
public:
    explicit CheckedReader(std::shared_ptr<CheckedFile> file) : file_(std::move(file)) {}

    std::size_t Read(void* buffer, std::size_t count) override {
        auto* out = static_cast<std::uint8_t*>(buffer);
        std::size_t done = 0;
        while (done < count && static_cast<std::uint64_t>(position_) < file_->Size()) {
            const std::size_t index =
                static_cast<std::size_t>(static_cast<std::uint64_t>(position_) / CheckedFile::kBlockSize);
            if (index != blockIndex_ || block_.empty()) {
                file_->ReadBlock(index, block_);
                blockIndex_ = index;
            }
            const std::size_t inBlock =
                static_cast<std::size_t>(static_cast<std::uint64_t>(position_) % CheckedFile::kBlockSize);
            const std::size_t n = std::min(count - done, block_.size() - inBlock);
            std::memcpy(out + done, block_.data() + inBlock, n);
            done += n;
            position_ += static_cast<std::int64_t>(n);
        }
        return done;
    }
    std::size_t Write(const void*, std::size_t) override { return 0; }
    bool Seek(std::int64_t offset) override {
        if (offset < 0) return false;
        position_ = std::min<std::int64_t>(offset, static_cast<std::int64_t>(file_->Size()));
        return true;
    }
    [[nodiscard]] std::int64_t Position() const override { return position_; }
    [[nodiscard]] std::int64_t Size() const override { return static_cast<std::int64_t>(file_->Size()); }

private:
    std::shared_ptr<CheckedFile> file_;
    std::vector<std::uint8_t> block_;
    std::size_t blockIndex_ = 0;
    std::int64_t position_ = 0;
};

// The `size` bytes of `file` from `offset` hashed in blocks of kBlockSize;
// `states`, when given, receives the hash's state at the start of each
// block. The reason when the file ends first; a failed read raises.
Outcome<Sha256Digest> HashPart(TStream& file, std::uint64_t offset, std::uint64_t size,
                               std::vector<Sha256::ChainState>* states) {
    std::vector<std::uint8_t> block(CheckedFile::kBlockSize);
    Sha256 hash;
    if (!file.Seek(static_cast<std::int64_t>(offset))) return Outcome<Sha256Digest>::Failure("cannot seek in it");
    for (std::uint64_t done = 0; done < size;) {
        if (states != nullptr) states->push_back(hash.State());
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), size - done));
        if (file.Read(block.data(), n) != n) return Outcome<Sha256Digest>::Failure("it is shorter than written");
        hash.Update({block.data(), n});
        done += n;
    }
    return hash.Final();
}

}  // namespace

Outcome<ManifestPart> MeasurePart(TStream& file, std::uint64_t offset, std::uint64_t size) {
    try {
        const Outcome<Sha256Digest> digest = HashPart(file, offset, size, nullptr);
        if (!digest) return Outcome<ManifestPart>::Failure(digest.Reason());
        return ManifestPart{size, *digest};
    } catch (const Exception& e) {
        return Outcome<ManifestPart>::Failure(e.Reason.empty() ? e.Message : e.Reason);
    }
}

CheckedFile::CheckedFile(std::unique_ptr<TFileStream> file, std::string path, std::uint64_t offset, ManifestPart part,
                         std::vector<Sha256::ChainState> states)
    : file_(std::move(file)), path_(std::move(path)), offset_(offset), part_(part), states_(std::move(states)) {}

CheckedFile::Opened CheckedFile::Open(const std::string& path, std::uint64_t offset, const ManifestPart& part,
                                      bool wholeFile) {
    std::unique_ptr<TFileStream> file;
    try {
        file = std::make_unique<TFileStream>(path, platform::FileMode::OpenReadDenyWrite);
    } catch (const Exception& e) {
        return {nullptr, PartMismatch::Missing, e.Reason.empty() ? e.Message : e.Reason};
    }
    const auto size = static_cast<std::uint64_t>(std::max<std::int64_t>(file->Size(), 0));
    if (size < offset || size - offset < part.Size || (wholeFile && size - offset != part.Size))
        return {nullptr, PartMismatch::OtherSize, {}};

    std::vector<Sha256::ChainState> states;
    states.reserve(static_cast<std::size_t>(part.Size / kBlockSize) + 1);
    try {
        const Outcome<Sha256Digest> digest = HashPart(*file, offset, part.Size, &states);
        if (!digest) return {nullptr, PartMismatch::OtherSize, {}};
        if (*digest != part.Digest) return {nullptr, PartMismatch::OtherContent, {}};
    } catch (const EFReadError& e) {
        return {nullptr, PartMismatch::Missing, e.Reason.empty() ? e.Message : e.Reason};
    }
    return {
        std::make_shared<CheckedFile>(std::move(file), path, offset, part, std::move(states)), PartMismatch::None, {}};
}

std::unique_ptr<TStream> CheckedFile::NewReader() {
    // The reader shares this file's ownership; the one who opened it holds
    // it too, so that it stays open and locked until the work is done.
    return std::make_unique<CheckedReader>(shared_from_this());
}

void CheckedFile::ReadBlock(std::size_t index, std::vector<std::uint8_t>& out) {
    const std::uint64_t start = static_cast<std::uint64_t>(index) * kBlockSize;
    const std::string cannotRead = "Cannot read file \"" + path_ + "\"";
    if (index >= states_.size()) throw EFReadError(cannotRead, "read past the part that was checked");
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kBlockSize, part_.Size - start));
    out.resize(n);
    // Positioned reads: readers of one volume never wait for each other.
    if (file_->ReadAt(static_cast<std::int64_t>(offset_ + start), out.data(), n) != n)
        throw EFReadError(cannotRead, "it is shorter than when it was checked");
    Sha256 hash = Sha256::Resume(states_[index], start);
    hash.Update(out);
    const bool last = index + 1 == states_.size();
    const bool same = last ? hash.Final() == part_.Digest : hash.State() == states_[index + 1];
    if (!same) throw EFReadError(cannotRead, "it has changed since it was checked");
}

}  // namespace qarv
