// Any bytes as a program that carries the block-digest lists of its medium.
// The input's first bytes are a record (its length in the first two bytes);
// the rest is the program file. What the reader returns must be the lists
// the record covers, each as long as its part needs, read from inside the
// file only. And lists the program really holds, described by a record made
// from them, must always be read back.
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "archive/medium/block_digests.hpp"
#include "archive/medium/medium_manifest.hpp"
#include "fuzz_check.hpp"
#include "platform/byte_source.hpp"

namespace {

using qarv::fuzz::Check;

void CheckRead(const qarv::Outcome<qarv::BlockDigests>& lists, const qarv::MediumManifest& record) {
    if (!lists) {
        Check(!lists.Reason().empty());
        return;
    }
    std::size_t at = 0;
    for (const qarv::ManifestPart& part : record.Parts) {
        const auto size = static_cast<std::size_t>(qarv::BlockListSize(part.Size));
        Check(lists->size() - at >= size);
        Check(qarv::Sha256Of(std::span(*lists).subspan(at, size)) == part.Digest);
        at += size;
    }
    Check(at == lists->size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t recordSize = std::min<std::size_t>(size - 2, data[0] | (data[1] << 8));
    const std::span<const std::uint8_t> recordBytes(data + 2, recordSize);
    const std::span<const std::uint8_t> program(data + 2 + recordSize, size - 2 - recordSize);
    qarv::platform::MemorySource source(program);

    const auto record = qarv::DecodeMediumManifest(recordBytes);
    if (record && *record) CheckRead(qarv::ReadBlockDigests(source, **record), **record);

    // A record of the lists the program holds: parts of 1 to 4 blocks' worth
    // of digests, sized from the record bytes, from offset 0 on.
    qarv::MediumManifest made{qarv::MediumKind::Volumes, 0, {}, qarv::RecordForm::BlockLists, 0};
    std::size_t at = 0;
    for (std::size_t i = 0; i < recordBytes.size() && made.Parts.size() < qarv::kMaxManifestParts; ++i) {
        const std::uint64_t partSize = (recordBytes[i] % 4) * qarv::kCheckedBlockSize + recordBytes[i] + 1;
        const auto listSize = static_cast<std::size_t>(qarv::BlockListSize(partSize));
        if (program.size() - at < listSize) break;
        made.Parts.push_back({partSize, qarv::Sha256Of(program.subspan(at, listSize))});
        at += listSize;
    }
    if (made.Parts.empty()) return 0;
    const auto lists = qarv::ReadBlockDigests(source, made);
    Check(static_cast<bool>(lists));
    CheckRead(lists, made);
    return 0;
}
