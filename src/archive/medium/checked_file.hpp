#pragma once
// One part of a file held to what a loader recorded of it, and kept open from
// then on: every later read goes through the same open file, opened so that
// on Windows nobody may write, rename or delete it meanwhile, and every block
// is hashed as it is read, into the reader's own memory, and compared before
// any of its bytes is handed out. A byte that is not the one recorded (a
// damaged copy, a share that ignores sharing rules, a POSIX system that has
// none) is never handed out: the read fails instead. Two ways to know a
// block:
// - by its own digest, from the part's block-digest list (block_digests.hpp):
//   only the part's size is checked when it is opened, every block when it
//   is read from the file (the last few blocks checked are kept for the
//   readers that meet at them);
// - by a whole-part SHA-256 (the records of before): the part is hashed whole
//   when it is opened, and each block read is hashed again from the state the
//   check reached at the block's start.
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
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
    // Bytes read, hashed and compared together; a multiple of 64.
    static constexpr std::size_t kBlockSize = kCheckedBlockSize;

    struct Opened {
        std::shared_ptr<CheckedFile> File;  // null unless it matched
        PartMismatch Mismatch = PartMismatch::None;
        std::string Reason;  // the system's, when it could not be opened or read
    };
    // Checks the `part.Size` bytes of `path` from `offset` against `part`'s
    // whole-part digest; a `wholeFile` must also end where the part ends (a
    // volume); otherwise the file may go on (a program whose signature
    // follows its archive).
    [[nodiscard]] static Opened Open(const std::string& path, std::uint64_t offset, const ManifestPart& part,
                                     bool wholeFile);
    // Opens the `size` bytes of `path` from `offset`, known by `blocks` (one
    // digest per block of the part), checking only their size now. A block
    // that does not match when it is read raises EMediumMismatch with
    // `mismatchMessage`.
    [[nodiscard]] static Opened OpenByBlocks(const std::string& path, std::uint64_t offset, std::uint64_t size,
                                             BlockDigests blocks, bool wholeFile, std::string mismatchMessage);

    // A stream over the checked part, its position 0 at the part's start:
    // each reader keeps its own position and block, so several may read at once.
    [[nodiscard]] std::unique_ptr<TStream> NewReader();

    [[nodiscard]] std::uint64_t Size() const noexcept { return size_; }

    // A block's bytes as they were checked. Readers hold the one they read.
    using Block = std::shared_ptr<std::vector<std::uint8_t>>;
    // Block form: the blocks last checked are kept, so that readers that
    // meet at a block (members start and end inside blocks, and the
    // component's workers read neighbouring members) check it once.
    static constexpr std::size_t kKeptBlocks = 16;
    // Points `out` at block `index` once it matches: known by its digest, one
    // of the blocks kept, else read from the file and checked; known by
    // whole-part states, read into `out`'s own memory (when `out` alone
    // holds it) and hashed again. platform::EFReadError when the file no
    // longer holds it, EMediumMismatch when a block known by its own digest
    // differs. Safe from several threads at once.
    void ReadBlock(std::size_t index, Block& out);

    // Whole-part form: `states` at the start of each block; block form:
    // `blocks`, one digest per block, and `states` empty.
    CheckedFile(std::unique_ptr<platform::TFileStream> file, std::string path, std::uint64_t offset, std::uint64_t size,
                Sha256Digest digest, std::vector<Sha256::ChainState> states, BlockDigests blocks,
                std::string mismatchMessage);

private:
    std::unique_ptr<platform::TFileStream> file_;
    std::string path_;
    std::uint64_t offset_;
    std::uint64_t size_;
    Sha256Digest digest_;                     // whole-part form: the part's
    std::vector<Sha256::ChainState> states_;  // whole-part form: at the start of each block
    BlockDigests blocks_;                     // block form: each block's
    std::string mismatchMessage_;             // block form: what a block that differs raises

    struct KeptBlock {
        std::size_t Index = 0;
        Block Data;  // none: the slot is free
    };
    // Block `index` read from the file into `out` and checked.
    void FetchBlock(std::size_t index, std::vector<std::uint8_t>& out);
    std::mutex keptMutex_;  // guards the three below
    std::array<KeptBlock, kKeptBlocks> kept_{};
    std::size_t nextKept_ = 0;   // the slot taken next, the oldest
    std::vector<Block> spare_;   // memory of blocks no longer kept nor held
};

}  // namespace qarv
