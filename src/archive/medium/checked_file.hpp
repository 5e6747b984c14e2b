#pragma once
// One part of a file checked against what a loader recorded of it (its size
// and SHA-256), and kept open from then on: every later read goes through
// the same open file, opened so that on Windows nobody may write, rename or
// delete it meanwhile, and each block read is hashed again from the state the
// check reached at the block's start. A byte changed on the medium after the
// check (a share that ignores sharing rules, a POSIX system that has none) is
// never handed out: the read fails instead.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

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

// What a writer records of a part it wrote: the `size` bytes of `file` from
// `offset`, hashed. The reason when they cannot all be read.
[[nodiscard]] Outcome<ManifestPart> MeasurePart(TStream& file, std::uint64_t offset, std::uint64_t size);

class CheckedFile : public std::enable_shared_from_this<CheckedFile> {
public:
    // Bytes hashed again together when they are read; a multiple of 64.
    // Small, since a reader that needs a few bytes of a block hashes all of
    // it: members start and end inside blocks.
    static constexpr std::size_t kBlockSize = 64 * 1024;

    struct Opened {
        std::shared_ptr<CheckedFile> File;  // null unless it matched
        PartMismatch Mismatch = PartMismatch::None;
        std::string Reason;  // the system's, when it could not be opened or read
    };
    // Checks the `part.Size` bytes of `path` from `offset` against `part`; a
    // `wholeFile` must also end where the part ends (a volume); otherwise
    // the file may go on (a program whose signature follows its archive).
    [[nodiscard]] static Opened Open(const std::string& path, std::uint64_t offset, const ManifestPart& part,
                                     bool wholeFile);

    // A stream over the checked part, its position 0 at the part's start:
    // each reader keeps its own position and block, so several may read at once.
    [[nodiscard]] std::unique_ptr<TStream> NewReader();

    [[nodiscard]] std::uint64_t Size() const noexcept { return part_.Size; }
    // Fills `out` with block `index` (resized to its length) as it was
    // checked; platform::EFReadError when the file no longer holds it.
    // Safe from several threads at once.
    void ReadBlock(std::size_t index, std::vector<std::uint8_t>& out);

    CheckedFile(std::unique_ptr<platform::TFileStream> file, std::string path, std::uint64_t offset, ManifestPart part,
                std::vector<Sha256::ChainState> states);

private:
    std::unique_ptr<platform::TFileStream> file_;
    std::string path_;
    std::uint64_t offset_;
    ManifestPart part_;
    std::vector<Sha256::ChainState> states_;  // at the start of each block
};

}  // namespace qarv
