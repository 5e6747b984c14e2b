#pragma once
// The resources of a Windows PE image as a flat list that can be edited and
// laid out again: what `qarv create --sfx` uses to give a loader the
// product's version information and icon before the archive follows it.
//
// Read walks the image's resource directory exactly three levels deep (type,
// name, language) under the same hostile-input rules as the version reader
// (resource_directory.hpp); Layout writes the tree the way resource compilers do:
// every directory first, named entries before numbered ones, then the data
// entries, the names and the data, each on an 8-byte boundary.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "image/pe_layout.hpp"
#include "image/resource_directory.hpp"
#include "platform/byte_source.hpp"

namespace qarv {

using pe_layout::kResourceGroupIcon;
using pe_layout::kResourceIcon;
using pe_layout::kResourceVersion;

struct Resource {
    ResourceId Type;
    ResourceId Name;
    std::uint16_t Language = 0;
    std::uint32_t CodePage = 0;
    std::vector<std::uint8_t> Data;
};

class ResourceTree {
public:
    // The resources of a PE image; an image without a resource directory
    // gives an empty tree. None when the image is not a PE file or its
    // resource directory is malformed.
    [[nodiscard]] static std::optional<ResourceTree> Read(platform::ByteSource& image);

    [[nodiscard]] const std::vector<Resource>& Resources() const noexcept { return resources_; }
    // The first resource of `type`; null when there is none.
    [[nodiscard]] const Resource* Find(std::uint16_t type) const;
    // Drops every resource of `type`.
    void Remove(std::uint16_t type);
    void Add(Resource resource) { resources_.push_back(std::move(resource)); }

    // The resource section's bytes for a section at `rva` (the data entries
    // hold RVAs). None when the tree cannot be laid out: more entries in a
    // directory than its 16-bit counts hold, or a section larger than any
    // program's resources (64 MiB) or reaching past 4 GiB.
    [[nodiscard]] std::optional<std::vector<std::uint8_t>> Layout(std::uint32_t rva) const;

private:
    std::vector<Resource> resources_;
};

}  // namespace qarv
