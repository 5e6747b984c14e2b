// Any file handed to `create --icon`: either it is an icon file whose every
// image becomes an icon resource, byte for byte, in a tree that can be laid
// out, or it is refused. Nothing is read outside the input, and what is
// copied is never more than the input holds.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "util/little_endian.hpp"
#include "image/identity_resources.hpp"
#include "fuzz_check.hpp"

using qarv::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> ico(data, size);
    qarv::ResourceTree tree;
    if (!qarv::IsIconFile(ico)) {
        Check(!qarv::SetIcon(tree, ico) && tree.Resources().empty());
        return 0;
    }
    Check(qarv::SetIcon(tree, ico));
    const std::size_t count = qarv::Le16(&ico[4]);
    Check(tree.Resources().size() == count + 1);
    std::size_t copied = 0;
    for (const qarv::Resource& r : tree.Resources())
        if (r.Type.Number == qarv::kResourceIcon) copied += r.Data.size();
    Check(copied <= size);
    const auto section = tree.Layout(0x1000);
    Check(section.has_value() && section->size() >= copied);
    return 0;
}
