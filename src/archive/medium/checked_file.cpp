#include "archive/medium/checked_file.hpp"

#include <algorithm>
#include <cstring>

#include "archive/medium/medium_mismatch.hpp"

namespace qarv {
namespace {

using platform::EFReadError;
using platform::TFileStream;

// What the reader of one checked part hands out: the block that holds its
// position, fetched (and checked, or taken as checked from the blocks the
// file keeps) when the position leaves it.
class CheckedReader final : public TStream {
public:
    explicit CheckedReader(std::shared_ptr<CheckedFile> file) : file_(std::move(file)) {}

    std::size_t Read(void* buffer, std::size_t count) override {
        auto* out = static_cast<std::uint8_t*>(buffer);
        std::size_t done = 0;
        while (done < count && static_cast<std::uint64_t>(position_) < file_->Size()) {
            const std::size_t index =
                static_cast<std::size_t>(static_cast<std::uint64_t>(position_) / CheckedFile::kBlockSize);
            if (index != blockIndex_ || !block_) {
                file_->ReadBlock(index, block_);
                blockIndex_ = index;
            }
            const std::size_t inBlock =
                static_cast<std::size_t>(static_cast<std::uint64_t>(position_) % CheckedFile::kBlockSize);
            const std::size_t n = std::min(count - done, block_->size() - inBlock);
            std::memcpy(out + done, block_->data() + inBlock, n);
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
    CheckedFile::Block block_;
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

CheckedFile::CheckedFile(std::unique_ptr<TFileStream> file, std::string path, std::uint64_t offset, std::uint64_t size,
                         Sha256Digest digest, std::vector<Sha256::ChainState> states, BlockDigests blocks,
                         std::string mismatchMessage)
    : file_(std::move(file)),
      path_(std::move(path)),
      offset_(offset),
      size_(size),
      digest_(digest),
      states_(std::move(states)),
      blocks_(std::move(blocks)),
      mismatchMessage_(std::move(mismatchMessage)) {}

namespace {

struct OpenedFile {
    std::unique_ptr<TFileStream> File;  // null unless it holds the part
    CheckedFile::Opened Failure;
};

// `path` opened against writers, holding `size` bytes from `offset` (and
// no more, for a `wholeFile`).
OpenedFile OpenHolding(const std::string& path, std::uint64_t offset, std::uint64_t size, bool wholeFile) {
    std::unique_ptr<TFileStream> file;
    try {
        file = std::make_unique<TFileStream>(path, platform::FileMode::OpenReadDenyWrite);
    } catch (const Exception& e) {
        return {nullptr, {nullptr, PartMismatch::Missing, e.Reason.empty() ? e.Message : e.Reason}};
    }
    const auto length = static_cast<std::uint64_t>(std::max<std::int64_t>(file->Size(), 0));
    if (length < offset || length - offset < size || (wholeFile && length - offset != size))
        return {nullptr, {nullptr, PartMismatch::OtherSize, {}}};
    return {std::move(file), {}};
}

}  // namespace

CheckedFile::Opened CheckedFile::Open(const std::string& path, std::uint64_t offset, const ManifestPart& part,
                                      bool wholeFile) {
    OpenedFile opened = OpenHolding(path, offset, part.Size, wholeFile);
    if (!opened.File) return std::move(opened.Failure);
    std::vector<Sha256::ChainState> states;
    states.reserve(static_cast<std::size_t>(part.Size / kBlockSize) + 1);
    try {
        const Outcome<Sha256Digest> digest = HashPart(*opened.File, offset, part.Size, &states);
        if (!digest) return {nullptr, PartMismatch::OtherSize, {}};
        if (*digest != part.Digest) return {nullptr, PartMismatch::OtherContent, {}};
    } catch (const EFReadError& e) {
        return {nullptr, PartMismatch::Missing, e.Reason.empty() ? e.Message : e.Reason};
    }
    return {std::make_shared<CheckedFile>(std::move(opened.File), path, offset, part.Size, part.Digest,
                                          std::move(states), BlockDigests{}, std::string()),
            PartMismatch::None,
            {}};
}

CheckedFile::Opened CheckedFile::OpenByBlocks(const std::string& path, std::uint64_t offset, std::uint64_t size,
                                              BlockDigests blocks, bool wholeFile, std::string mismatchMessage) {
    if (blocks.size() != BlockCount(size)) return {nullptr, PartMismatch::OtherContent, {}};
    OpenedFile opened = OpenHolding(path, offset, size, wholeFile);
    if (!opened.File) return std::move(opened.Failure);
    return {std::make_shared<CheckedFile>(std::move(opened.File), path, offset, size, Sha256Digest{},
                                          std::vector<Sha256::ChainState>{}, std::move(blocks),
                                          std::move(mismatchMessage)),
            PartMismatch::None,
            {}};
}

std::unique_ptr<TStream> CheckedFile::NewReader() {
    // The reader shares this file's ownership; the one who opened it holds
    // it too, so that it stays open and locked until the work is done.
    return std::make_unique<CheckedReader>(shared_from_this());
}

void CheckedFile::ReadBlock(std::size_t index, Block& out) {
    if (!states_.empty()) {
        // Whole-part form: the reader's own buffer, hashed again at each read.
        if (!out || out.use_count() != 1) out = std::make_shared<std::vector<std::uint8_t>>();
        FetchBlock(index, *out);
        return;
    }
    Block fresh;
    {
        const std::lock_guard<std::mutex> lock(keptMutex_);
        for (const KeptBlock& kept : kept_)
            if (kept.Data && kept.Index == index) {
                out = kept.Data;
                return;
            }
        if (!spare_.empty()) {
            fresh = std::move(spare_.back());
            spare_.pop_back();
        }
    }
    // Read and checked outside the lock: readers of other blocks go on.
    if (!fresh) fresh = std::make_shared<std::vector<std::uint8_t>>();
    FetchBlock(index, *fresh);
    const std::lock_guard<std::mutex> lock(keptMutex_);
    KeptBlock& slot = kept_[nextKept_];
    nextKept_ = (nextKept_ + 1) % kept_.size();
    // A block no reader holds any more lends its memory to the next one.
    if (slot.Data && slot.Data.use_count() == 1 && spare_.size() < kept_.size()) spare_.push_back(std::move(slot.Data));
    slot = {index, fresh};
    out = std::move(fresh);
}

void CheckedFile::FetchBlock(std::size_t index, std::vector<std::uint8_t>& out) {
    const std::uint64_t start = static_cast<std::uint64_t>(index) * kBlockSize;
    const std::string cannotRead = "Cannot read file \"" + path_ + "\"";
    const bool byBlocks = states_.empty();
    if (index >= (byBlocks ? blocks_.size() : states_.size()))
        throw EFReadError(cannotRead, "read past the part that was checked");
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kBlockSize, size_ - start));
    out.resize(n);
    // Positioned reads: readers of one volume never wait for each other.
    if (file_->ReadAt(static_cast<std::int64_t>(offset_ + start), out.data(), n) != n)
        throw EFReadError(cannotRead, byBlocks ? "it is shorter than recorded" : "it is shorter than when it was checked");
    if (byBlocks) {
        // The block's check: it is not the medium that was made.
        if (Sha256Of(out) != blocks_[index]) throw EMediumMismatch(mismatchMessage_);
        return;
    }
    Sha256 hash = Sha256::Resume(states_[index], start);
    hash.Update(out);
    const bool last = index + 1 == states_.size();
    const bool same = last ? hash.Final() == digest_ : hash.State() == states_[index + 1];
    if (!same) throw EFReadError(cannotRead, "it has changed since it was checked");
}

}  // namespace qarv
