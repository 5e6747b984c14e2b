// Any bytes as the block-digest lists a program carries for its medium. The
// input's first bytes are a record (its length in the first two bytes); the
// rest is the lists. They pass only when they are the lists the record
// covers, each as long as its part needs; and lists described by a record
// made from them always pass.
#include <cstdint>
#include <span>

#include "archive/medium/block_digests.hpp"
#include "archive/medium/medium_manifest.hpp"
#include "fuzz_check.hpp"

namespace {

using qarv::fuzz::Check;

// What a pass promises: each part's list, in order, matches its digest.
void CheckPassed(std::span<const std::uint8_t> lists, const qarv::MediumManifest& record) {
    std::size_t at = 0;
    for (const qarv::ManifestPart& part : record.Parts) {
        const auto size = static_cast<std::size_t>(qarv::BlockListSize(part.Size));
        Check(lists.size() - at >= size);
        Check(qarv::Sha256Of(lists.subspan(at, size)) == part.Digest);
        at += size;
    }
    Check(at == lists.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t recordSize = std::min<std::size_t>(size - 2, data[0] | (data[1] << 8));
    const std::span<const std::uint8_t> recordBytes(data + 2, recordSize);
    const std::span<const std::uint8_t> lists(data + 2 + recordSize, size - 2 - recordSize);

    const auto record = qarv::DecodeMediumManifest(recordBytes);
    if (record && *record) {
        const qarv::Outcome<> checked = qarv::CheckBlockDigests(lists, **record);
        if (checked)
            CheckPassed(lists, **record);
        else
            Check(!checked.Reason().empty());
    }

    // A record of the lists given: parts of 1 to 4 blocks' worth of digests,
    // sized from the record bytes.
    qarv::MediumManifest made{qarv::MediumKind::Volumes, 0, {}, qarv::RecordForm::BlockLists, 0};
    std::size_t at = 0;
    for (std::size_t i = 0; i < recordBytes.size() && made.Parts.size() < qarv::kMaxManifestParts; ++i) {
        const std::uint64_t partSize = (recordBytes[i] % 4) * qarv::kCheckedBlockSize + recordBytes[i] + 1;
        const auto listSize = static_cast<std::size_t>(qarv::BlockListSize(partSize));
        if (lists.size() - at < listSize) break;
        made.Parts.push_back({partSize, qarv::Sha256Of(lists.subspan(at, listSize))});
        at += listSize;
    }
    if (made.Parts.empty()) return 0;
    Check(static_cast<bool>(qarv::CheckBlockDigests(lists.first(at), made)));
    CheckPassed(lists.first(at), made);
    return 0;
}
