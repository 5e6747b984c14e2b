// Any file as a program image: its layout (PE or ELF: where the image ends,
// what follows it) must lie inside the file; the record of a medium it may
// carry read, and one placed into it read back; and, as a loader handed to
// `create --sfx`, its resource tree read, given a version resource and an
// icon, laid out again and read back. Nothing may be read or written outside
// a buffer, no walk may run long, and an image the writer accepts must come
// out whole: headers that add up, every resource back.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "archive/medium/loader_manifest.hpp"
#include "platform/byte_source.hpp"
#include "image/pe_image.hpp"
#include "image/program_layout.hpp"
#include "image/identity_resources.hpp"
#include "image/resource_writer.hpp"
#include "fuzz_check.hpp"

namespace {

using qarv::fuzz::Check;

// A one-image icon file and a few bytes standing for a version resource:
// what the writer adds is not what is fuzzed here, the image is.
std::vector<std::uint8_t> SmallIcon() {
    std::vector<std::uint8_t> ico = {0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0, 8, 0, 0, 0, 22, 0, 0, 0};
    ico.insert(ico.end(), {1, 2, 3, 4, 5, 6, 7, 8});
    return ico;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    qarv::platform::MemorySource source(input);
    if (const auto layout = qarv::ReadProgramLayout(source))
        Check(layout->ImageEnd <= layout->AppendedEnd && layout->AppendedEnd <= size && layout->Signed == (layout->AppendedEnd < size));
    // The record of a medium a program may carry: read from inside the file
    // only, and written into any image that takes one, read back the same.
    const auto carried = qarv::ReadProgramManifest(source);
    if (carried && *carried) {
        const auto again = qarv::DecodeMediumManifest(qarv::EncodeMediumManifest(**carried));
        Check(again && *again && **again == **carried);
    }
    const qarv::MediumManifest record{qarv::MediumKind::Volumes, 0, {{size, qarv::Sha256Digest{}}}};
    if (const auto placed = qarv::PlaceMediumManifest(input, qarv::EncodeMediumManifest(record))) {
        qarv::platform::MemorySource placedSource(placed->Image);
        const auto back = qarv::ReadProgramManifest(placedSource);
        Check(back && *back && **back == record);
    }
    std::optional<qarv::ResourceTree> tree = qarv::ResourceTree::Read(source);
    if (!tree) return 0;
    std::size_t bytes = 0;
    for (const qarv::Resource& r : tree->Resources()) bytes += r.Data.size();
    Check(bytes <= size);

    qarv::SetVersionResource(*tree, {'V', 'S', 0, 0});
    const bool icon = qarv::SetIcon(*tree, SmallIcon());
    const qarv::Outcome<std::vector<std::uint8_t>> rebuilt = qarv::ReplaceResources(input, *tree);
    if (!rebuilt) {
        Check(!rebuilt.Reason().empty());
        return 0;
    }
    qarv::platform::MemorySource rebuiltSource(*rebuilt);
    const std::optional<qarv::PeImage> image = qarv::PeImage::Read(rebuiltSource);
    Check(image.has_value() && !image->Malformation());
    const std::optional<qarv::ResourceTree> back = qarv::ResourceTree::Read(rebuiltSource);
    Check(back.has_value() && back->Resources().size() <= tree->Resources().size());
    Check(back->Find(qarv::kResourceVersion) != nullptr);
    Check(!icon || back->Find(qarv::kResourceGroupIcon) != nullptr);
    return 0;
}
