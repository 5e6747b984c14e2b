// Any bytes as a loader's record of its medium (either form): read without
// reading past them, and a record that reads back is written again the same,
// within the room a loader keeps for one.
#include <cstdint>
#include <span>

#include "archive/medium/block_digests.hpp"
#include "archive/medium/medium_manifest.hpp"
#include "fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using qarv::fuzz::Check;
    const auto read = qarv::DecodeMediumManifest(std::span(data, size));
    if (!read) {
        Check(!read.Reason().empty());
        return 0;
    }
    if (!*read) return 0;
    const qarv::MediumManifest& record = **read;
    Check(!record.Parts.empty() && record.Parts.size() <= qarv::kMaxManifestParts);
    Check(record.Kind == qarv::MediumKind::Volumes || record.Parts.size() == 1);
    const auto bytes = qarv::EncodeMediumManifest(record);
    Check(bytes.size() <= qarv::kMaxManifestSize && bytes.size() <= size);
    const auto again = qarv::DecodeMediumManifest(bytes);
    Check(again && *again && **again == record);
    Check(qarv::BlockListsSize(record) <= qarv::kMaxManifestParts * qarv::BlockListSize(~std::uint64_t{0}));
    return 0;
}
