#include "archive/medium/checked_file.hpp"

#include <algorithm>
#include <cstring>

#include "archive/medium/medium_mismatch.hpp"
#include "platform/usable_cores.hpp"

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
    ~CheckedReader() override { file_->ReaderGone(); }
    CheckedReader(const CheckedReader&) = delete;
    CheckedReader& operator=(const CheckedReader&) = delete;

    std::size_t Read(void* buffer, std::size_t count) override {
        auto* out = static_cast<std::uint8_t*>(buffer);
        std::size_t done = 0;
        while (done < count && static_cast<std::uint64_t>(position_) < file_->Size()) {
            const std::size_t index =
                static_cast<std::size_t>(static_cast<std::uint64_t>(position_) / CheckedFile::kBlockSize);
            if (index != blockIndex_ || !block_) {
                file_->ReadBlock(index, block_, SharedWithOthers(index), SharedWithOthers(index + 1));
                blockIndex_ = index;
            }
            const std::size_t inBlock =
                static_cast<std::size_t>(static_cast<std::uint64_t>(position_) % CheckedFile::kBlockSize);
            const std::size_t n = std::min(count - done, block_->Size - inBlock);
            std::memcpy(out + done, block_->Bytes.get() + inBlock, n);
            done += n;
            position_ += static_cast<std::int64_t>(n);
        }
        return done;
    }
    std::size_t Write(const void*, std::size_t) override { return 0; }
    bool Seek(std::int64_t offset) override {
        if (offset < 0) return false;
        position_ = std::min<std::int64_t>(offset, static_cast<std::int64_t>(file_->Size()));
        rangeEnd_ = -1;  // the hint holds until the next seek
        return true;
    }
    // A reader of one member's range: the blocks wholly inside it are read
    // by no other reader, so they take no room among the blocks kept.
    void LimitReadAhead(std::int64_t end) override {
        rangeStart_ = position_;
        rangeEnd_ = end;
    }
    [[nodiscard]] std::int64_t Position() const override { return position_; }
    [[nodiscard]] std::int64_t Size() const override { return static_cast<std::int64_t>(file_->Size()); }

private:
    // Whether another reader may want block `index`: any block of the part
    // but one that lies wholly inside the range this reader was told it
    // reads alone.
    [[nodiscard]] bool SharedWithOthers(std::size_t index) const noexcept {
        const std::uint64_t start = static_cast<std::uint64_t>(index) * CheckedFile::kBlockSize;
        if (start >= file_->Size()) return false;
        if (rangeEnd_ < 0) return true;
        const std::uint64_t end = std::min<std::uint64_t>(start + CheckedFile::kBlockSize, file_->Size());
        return start < static_cast<std::uint64_t>(rangeStart_) || end > static_cast<std::uint64_t>(rangeEnd_);
    }

    std::shared_ptr<CheckedFile> file_;
    CheckedFile::Block block_;
    std::size_t blockIndex_ = 0;
    std::int64_t position_ = 0;
    std::int64_t rangeStart_ = 0;  // with rangeEnd_, LimitReadAhead's range
    std::int64_t rangeEnd_ = -1;   // none when negative
};

// The `size` bytes of `file` from `offset` hashed whole, and each block of
// kBlockSize on its own into `blocks`. The reason when the file ends first;
// a failed read raises.
Outcome<Sha256Digest> HashPart(TStream& file, std::uint64_t offset, std::uint64_t size, BlockDigests& blocks) {
    std::vector<std::uint8_t> block(CheckedFile::kBlockSize);
    Sha256 hash;
    if (!file.Seek(static_cast<std::int64_t>(offset))) return Outcome<Sha256Digest>::Failure("cannot seek in it");
    for (std::uint64_t done = 0; done < size;) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), size - done));
        if (file.Read(block.data(), n) != n) return Outcome<Sha256Digest>::Failure("it is shorter than written");
        hash.Update({block.data(), n});
        const Sha256Digest digest = Sha256Of({block.data(), n});
        blocks.insert(blocks.end(), digest.begin(), digest.end());
        done += n;
    }
    return hash.Final();
}

}  // namespace

CheckedFile::Opened CheckedFile::Open(const std::string& path, std::uint64_t offset, const ManifestPart& part,
                                      bool wholeFile, const ByBlocks* byBlocks) {
    auto checked = std::make_shared<CheckedFile>();
    try {
        checked->file_ = std::make_unique<TFileStream>(path, platform::FileMode::OpenReadDenyWrite);
    } catch (const Exception& e) {
        return {nullptr, PartMismatch::Missing, e.Reason.empty() ? e.Message : e.Reason};
    }
    const auto length = static_cast<std::uint64_t>(std::max<std::int64_t>(checked->file_->Size(), 0));
    if (length < offset || length - offset < part.Size || (wholeFile && length - offset != part.Size))
        return {nullptr, PartMismatch::OtherSize, {}};
    checked->path_ = path;
    checked->offset_ = offset;
    checked->size_ = part.Size;
    if (byBlocks != nullptr) {
        if (byBlocks->Digests.size() != BlockListSize(part.Size)) return {nullptr, PartMismatch::OtherContent, {}};
        checked->blocks_.assign(byBlocks->Digests.begin(), byBlocks->Digests.end());
        checked->mismatchMessage_ = byBlocks->MismatchMessage;
        return {std::move(checked), PartMismatch::None, {}};
    }
    // Known by a whole-part digest: hashed whole now, each block's digest
    // kept on the way for the reads that follow.
    try {
        const Outcome<Sha256Digest> digest = HashPart(*checked->file_, offset, part.Size, checked->blocks_);
        if (!digest) return {nullptr, PartMismatch::OtherSize, {}};
        if (*digest != part.Digest) return {nullptr, PartMismatch::OtherContent, {}};
    } catch (const EFReadError& e) {
        return {nullptr, PartMismatch::Missing, e.Reason.empty() ? e.Message : e.Reason};
    }
    return {std::move(checked), PartMismatch::None, {}};
}

std::unique_ptr<TStream> CheckedFile::NewReader() {
    // The reader shares this file's ownership; the one who opened it holds
    // it too, so that it stays open and locked until the work is done.
    {
        const std::lock_guard<std::mutex> lock(keptMutex_);
        ++readers_;
        // Known by its blocks and more than one block long, the part gets
        // its checker; without one (no thread to be had) readers check all.
        if (platform::kIdleThreads && !mismatchMessage_.empty() && size_ > kBlockSize && !checker_.joinable()) {
            stopChecker_.store(false);
            try {
                checker_ = std::thread([this] { CheckAhead(); });
            } catch (const std::exception&) {
            }
        }
    }
    return std::make_unique<CheckedReader>(shared_from_this());
}

CheckedFile::~CheckedFile() { StopChecker(); }

void CheckedFile::StopChecker() noexcept {
    if (!platform::kIdleThreads || !checker_.joinable()) return;
    {
        // Under the checker's lock: it cannot miss this wake-up.
        const std::lock_guard<std::mutex> lock(checkerMutex_);
        stopChecker_.store(true);
        checkerWake_.notify_one();
    }
    checker_.join();
    // Nobody else touches these now.
    for (AheadBlock& block : ahead_) {
        block.Checked.reset();
        block.Ready.store(0);
    }
    frontier_.store(0);
}

void CheckedFile::CheckAhead() noexcept {
    platform::RunThisThreadWhenIdle();
    const auto count = static_cast<std::size_t>(BlockCount(size_));
    std::size_t next = 0;
    while (!stopChecker_.load(std::memory_order_acquire)) {
        const std::size_t front = frontier_.load(std::memory_order_acquire);
        next = std::max(next, front);
        if (next >= count || next >= front + kAheadBlocks) {
            // Woken once the readers have taken half of what lies ahead (none
            // when all is checked): a wake-up for every block would cost
            // each block's first reader a system call.
            const std::size_t wakeAt = next >= count ? 0 : next - kAheadBlocks / 2;
            wakeAt_.store(wakeAt, std::memory_order_release);
            std::unique_lock<std::mutex> lock(checkerMutex_);
            if (!stopChecker_.load(std::memory_order_acquire) &&
                (wakeAt == 0 || frontier_.load(std::memory_order_acquire) < wakeAt))
                checkerWake_.wait(lock);
            // Until it sleeps again, readers wake nobody.
            wakeAt_.store(0, std::memory_order_relaxed);
            continue;
        }
        AheadBlock& entry = ahead_[next % kAheadBlocks];
        std::size_t held = entry.Ready.load(std::memory_order_acquire);
        if (held == kTaking) continue;  // a reader is taking it this moment
        if (held != 0) {
            // A block the readers passed without taking it: its room goes.
            if (!entry.Ready.compare_exchange_strong(held, kTaking, std::memory_order_acquire)) continue;
            entry.Checked.reset();
            entry.Ready.store(0, std::memory_order_release);
        }
        checking_.store(next + 1, std::memory_order_release);
        Block checked;
        try {
            checked = ReadAndCheck(next, true);
        } catch (...) {
            // Left for the reader who wants it, to fail on or read again.
        }
        checking_.store(0, std::memory_order_release);
        if (checked) {
            entry.Checked = std::move(checked);
            entry.Ready.store(next + 1, std::memory_order_release);
        }
        ++next;
    }
}

CheckedFile::Block CheckedFile::TakeAhead(std::size_t index) {
    if (!platform::kIdleThreads) return nullptr;
    AheadBlock& entry = ahead_[index % kAheadBlocks];
    std::size_t expected = index + 1;
    if (!entry.Ready.compare_exchange_strong(expected, kTaking, std::memory_order_acquire)) return nullptr;
    Block checked = std::move(entry.Checked);
    entry.Ready.store(0, std::memory_order_release);
    return checked;
}

void CheckedFile::ReaderGone() {
    // Kept for readers that meet at a block: once none reads this part, the
    // room goes (a medium's volumes are read one after another).
    const std::lock_guard<std::mutex> lock(keptMutex_);
    if (--readers_ != 0) return;
    // The checker takes no lock of these, so it is stopped under it.
    StopChecker();
    keptBlocks_.fill(nullptr);
    keptIndex_.fill(0);
    loadingIndex_.fill(0);
}

void CheckedFile::ReadBlock(std::size_t index, Block& out, bool shared, bool nextShared) {
    // Checked whole when opened, a part is read from the file at each read.
    const bool keeps = !mismatchMessage_.empty();
    if (!keeps) {
        out = ReadAndCheck(index, false);
        return;
    }
    // Each block has one slot it may be kept in, shared with the blocks
    // kKeptBlocks apart: neighbours, which readers meet at, are kept side
    // by side.
    const std::size_t slot = index % kKeptBlocks, nextSlot = (index + 1) % kKeptBlocks;
    // Whether this thread reads the block for the slot: the others that
    // want it meanwhile wait for it rather than read and hash it again
    // (workers start neighbouring members, in one block, at once).
    bool loads = false, found = false, readsAhead = false;
    {
        std::unique_lock<std::mutex> lock(keptMutex_);
        // The checker goes on from the furthest block asked for.
        if (platform::kIdleThreads && index + 1 > frontier_.load(std::memory_order_relaxed)) {
            frontier_.store(index + 1, std::memory_order_release);
            const std::size_t wakeAt = wakeAt_.load(std::memory_order_acquire);
            if (wakeAt != 0 && index + 1 >= wakeAt) checkerWake_.notify_one();
        }
        keptRead_[slot].wait(lock, [&] { return loadingIndex_[slot] != index + 1; });
        if (keptIndex_[slot] == index + 1) {
            out = keptBlocks_[slot];
            found = true;
        } else if (Block checked = TakeAhead(index)) {
            out = std::move(checked);
            found = true;
            if (shared && loadingIndex_[slot] == 0) {
                keptIndex_[slot] = index + 1;
                keptBlocks_[slot] = out;
            }
        } else if (shared && loadingIndex_[slot] == 0) {
            loadingIndex_[slot] = index + 1;
            loads = true;
        }
        // Only a block that is neither kept nor on its way: one check each.
        if (nextShared && loadingIndex_[nextSlot] == 0 && keptIndex_[nextSlot] != index + 2) {
            if (Block checked = TakeAhead(index + 1)) {
                keptIndex_[nextSlot] = index + 2;
                keptBlocks_[nextSlot] = std::move(checked);
            } else if (checking_.load(std::memory_order_acquire) != index + 2) {
                loadingIndex_[nextSlot] = index + 2;
                readsAhead = true;
                if (platform::kIdleThreads && index + 2 > frontier_.load(std::memory_order_relaxed))
                    frontier_.store(index + 2, std::memory_order_release);
            }
        }
    }
    if (!found) {
        // Read and checked outside the lock: readers of other blocks go on.
        try {
            out = ReadAndCheck(index, true);
        } catch (...) {
            // Those waiting for it look again, and read it themselves.
            if (loads) EndLoading(slot, nullptr);
            if (readsAhead) EndLoading(nextSlot, nullptr);
            throw;
        }
        if (loads) EndLoading(slot, &out);
    }
    if (readsAhead) ReadAhead(index + 1);
}

void CheckedFile::ReadAhead(std::size_t index) noexcept {
    const std::size_t slot = index % kKeptBlocks;
    Block checked;
    try {
        checked = ReadAndCheck(index, true);
    } catch (...) {
        EndLoading(slot, nullptr);
        return;
    }
    EndLoading(slot, &checked);
}

CheckedFile::Block CheckedFile::ReadAndCheck(std::size_t index, bool keeps) {
    // Readers ask only for blocks of the part, and the part has a digest
    // for each (Open holds the list to its size).
    const std::uint64_t start = static_cast<std::uint64_t>(index) * kBlockSize;
    const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(kBlockSize, size_ - start));
    // Every byte is read over before it is used: no need to clear them first.
    auto block = std::make_shared<CheckedBlock>();
    block->Bytes = std::make_unique_for_overwrite<std::uint8_t[]>(length);
    block->Size = length;
    // Positioned reads: readers of one volume never wait for each other.
    if (file_->ReadAt(static_cast<std::int64_t>(offset_ + start), block->Bytes.get(), length) != length)
        Refuse("it is shorter than it was");
    const Sha256Digest digest = Sha256Of({block->Bytes.get(), length});
    if (!std::equal(digest.begin(), digest.end(), blocks_.begin() + static_cast<std::ptrdiff_t>(index * digest.size()))) {
        // Known by its blocks, the block is not the medium that was made;
        // checked whole, it has changed since.
        if (keeps) throw EMediumMismatch(mismatchMessage_);
        Refuse("it has changed since it was checked");
    }
    return block;
}

void CheckedFile::EndLoading(std::size_t slot, const Block* checked) {
    {
        const std::lock_guard<std::mutex> lock(keptMutex_);
        if (checked != nullptr) {
            keptIndex_[slot] = loadingIndex_[slot];
            keptBlocks_[slot] = *checked;
        }
        loadingIndex_[slot] = 0;
    }
    keptRead_[slot].notify_all();
}

void CheckedFile::Refuse(const char* reason) const {
    throw EFReadError("Cannot read file \"" + path_ + "\"", reason);
}

}  // namespace qarv
