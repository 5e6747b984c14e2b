#pragma once
// One part of a file held to what a loader recorded of it, and kept open from
// then on: every later read goes through the same open file, opened so that
// on Windows nobody may write, rename or delete it meanwhile, and every block
// is hashed as it is read, into memory the check owns, and compared before
// any of its bytes is handed out. A byte that is not the one recorded (a
// damaged copy, a share that ignores sharing rules, a POSIX system that has
// none) is never handed out: the read fails instead. Two ways to know a
// block:
// - by its own digest, from the part's block-digest list (block_digests.hpp):
//   only the part's size is checked when it is opened, every block when it
//   is read from the file (blocks checked are kept a while for the readers
//   that meet at them);
// - by a whole-part SHA-256 (the records of before): the part is hashed whole
//   when it is opened, each block's digest kept on the way, and each block
//   read from the file is hashed again against it.
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "archive/medium/block_digests.hpp"
#include "archive/medium/medium_manifest.hpp"
#include "platform/TFileStream.hpp"
#include "util/TStream.hpp"
#include "util/outcome.hpp"
#include "util/sha256.hpp"

namespace qarv {

enum class PartMismatch : std::uint8_t {
    None,
    Missing,       // no such file, or it cannot be opened or read
    OtherSize,     // the file is shorter (or, for a whole file, of another length)
    OtherContent,  // the bytes differ
};

class CheckedFile : public std::enable_shared_from_this<CheckedFile> {
public:
    CheckedFile() = default;
    // Stops the checker (see kAheadBlocks) before anything it uses goes.
    ~CheckedFile();
    CheckedFile(const CheckedFile&) = delete;
    CheckedFile& operator=(const CheckedFile&) = delete;

    // Bytes read, hashed and compared together; a multiple of 64.
    static constexpr std::size_t kBlockSize = kCheckedBlockSize;

    struct Opened {
        std::shared_ptr<CheckedFile> File;  // null unless it matched
        PartMismatch Mismatch = PartMismatch::None;
        std::string Reason;  // the system's, when it could not be opened or read
    };
    // A part known by its blocks: the digest of each block, 32 bytes a
    // block, and what a block that differs raises (EMediumMismatch; not
    // empty).
    struct ByBlocks {
        std::span<const std::uint8_t> Digests;
        std::string MismatchMessage;
    };
    // Opens the `part.Size` bytes of `path` from `offset`; a `wholeFile` must
    // also end where the part ends (a volume); otherwise the file may go on
    // (a program whose signature follows its archive). Known `byBlocks`, only
    // their size is checked now (and that the digests are one per block);
    // otherwise they are hashed whole against `part.Digest`.
    [[nodiscard]] static Opened Open(const std::string& path, std::uint64_t offset, const ManifestPart& part,
                                     bool wholeFile, const ByBlocks* byBlocks = nullptr);

    // A stream over the checked part, its position 0 at the part's start:
    // each reader keeps its own position and block, so several may read at once.
    [[nodiscard]] std::unique_ptr<TStream> NewReader();
    // Called by a reader NewReader made when it goes.
    void ReaderGone();

    [[nodiscard]] std::uint64_t Size() const noexcept { return size_; }

    // Known by its blocks, blocks checked are kept while the part has
    // readers (each in the slot its index picks, 1 MiB in all), so that
    // readers that meet at a block (members start and end inside blocks, and
    // the component's workers read neighbouring members) check it once. The
    // workers' window of members ahead spans about ten blocks of small
    // members; blocks that one member's reader reads alone are not kept.
    static constexpr std::size_t kKeptBlocks = 16;
    // A checked block: its bytes, which nobody changes once checked (the
    // blocks kept and the readers share them).
    struct CheckedBlock {
        std::unique_ptr<std::uint8_t[]> Bytes;
        std::size_t Size = 0;
    };
    using Block = std::shared_ptr<const CheckedBlock>;
    // Known by its blocks, a part with readers also has a checker: a thread
    // of the system's idle class that checks the blocks just past the
    // furthest any reader has asked for, up to this many, and leaves each
    // for the first reader who wants it. The readers' own time goes to
    // decoding; the checking takes what their waits (for the file system,
    // for one another) leave of the processors. It holds no lock anyone
    // waits for, and nobody waits for it: a block it has not checked yet is
    // read by whoever needs it, as without it.
    static constexpr std::size_t kAheadBlocks = 8;
    // Points `out` at block `index` (of its length) once it
    // matches: known by its blocks, from the blocks kept, else read from the
    // file and checked; checked whole, read from the file and hashed again.
    // platform::EFReadError when the file no longer holds it,
    // EMediumMismatch when a block known by its own digest differs. A block
    // not `shared` (one reader alone reads it) is not kept. With
    // `nextShared` (others will want the block after it), the first reader
    // into a block also checks the next one, unless kept or being read
    // already, and keeps it: the workers, who take neighbouring members
    // side by side, then find each block checked when they reach it instead
    // of all waiting for one of them to hash it. A next block that fails is
    // left for whoever reads it to fail on. Safe from several threads at once.
    void ReadBlock(std::size_t index, Block& out, bool shared = true, bool nextShared = false);

private:
    std::unique_ptr<platform::TFileStream> file_;
    std::string path_;
    std::uint64_t offset_ = 0;
    std::uint64_t size_ = 0;
    BlockDigests blocks_;          // each block's digest, 32 bytes a block
    std::string mismatchMessage_;  // known by its blocks: what a block that differs raises; else empty

    // Block `index` read from the file and held to its digest; raises as
    // ReadBlock says.
    [[nodiscard]] Block ReadAndCheck(std::size_t index, bool keeps);
    // The checker's loop, until stopChecker_.
    void CheckAhead() noexcept;
    // With keptMutex_ held: the checker's block `index`, when it has one
    // ready, moved to the blocks kept.
    [[nodiscard]] Block TakeAhead(std::size_t index);
    // Stops and waits for the checker; with no reader left, or going.
    void StopChecker() noexcept;
    // Block `index`, which this thread has taken to read for its slot, read,
    // checked and kept; a failure is dropped (its reader meets it again).
    void ReadAhead(std::size_t index) noexcept;
    // Ends this thread's read for `slot`: a `checked` block (not null) is kept there;
    // those waiting for it are woken either way.
    void EndLoading(std::size_t slot, const Block* checked);
    // EFReadError naming the file, for `reason`.
    [[noreturn, gnu::cold, gnu::noinline]] void Refuse(const char* reason) const;

    std::mutex keptMutex_;                              // guards the four below
    std::array<std::condition_variable, kKeptBlocks> keptRead_;  // each slot's: its read has ended
    std::size_t readers_ = 0;                           // the readers NewReader made that still live
    std::array<Block, kKeptBlocks> keptBlocks_;         // known by its blocks: the blocks kept, while read
    std::array<std::size_t, kKeptBlocks> keptIndex_{};  // the block in keptBlocks_, + 1; 0: none
    std::array<std::size_t, kKeptBlocks> loadingIndex_{};  // the block being read for each slot, + 1; 0: none

    // The checker's blocks, handed over without a lock: Ready is the block
    // in Checked + 1 once the checker has put it there; a reader (under
    // keptMutex_) or the checker takes the entry by turning Ready to
    // kTaking, and gives it back empty (0). Only the checker fills an empty one.
    struct AheadBlock {
        std::atomic<std::size_t> Ready{0};
        Block Checked;
    };
    static constexpr std::size_t kTaking = ~std::size_t{0};
    std::array<AheadBlock, kAheadBlocks> ahead_;
    std::atomic<std::size_t> frontier_{0};  // past the furthest block readers asked for (or read ahead)
    std::atomic<std::size_t> checking_{0};  // the block the checker reads now, + 1; 0: none
    std::atomic<std::size_t> wakeAt_{0};    // asleep: the frontier to wake it at; 0: none
    std::atomic<bool> stopChecker_{false};
    std::thread checker_;  // started by NewReader (under keptMutex_), stopped when no reader is left
    // The checker sleeps on these once far enough ahead. Readers wake it
    // without taking the lock, which it may hold when the system stops it:
    // a wake-up that came as it went to sleep is made again at each block
    // asked for after. Stopping it takes the lock.
    std::mutex checkerMutex_;
    std::condition_variable checkerWake_;
};

}  // namespace qarv
