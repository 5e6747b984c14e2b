#pragma once
// The resources of a Windows PE image as a flat list that can be edited and
// laid out again: what `qarv create --sfx` uses to give a loader the
// product's version information and icon before the archive follows it.
//
// Read walks the image's resource directory exactly three levels deep (type,
// name, language) under the same hostile-input rules as the version reader
// (pe_image.hpp); Layout writes the tree the way resource compilers do:
// every directory first, named entries before numbered ones, then the data
// entries, the names and the data, each on an 8-byte boundary.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/byte_source.hpp"

namespace qarv {

// Resource types that the product's identity replaces.
inline constexpr std::uint16_t kResourceIcon = 3;
inline constexpr std::uint16_t kResourceGroupIcon = 14;
inline constexpr std::uint16_t kResourceVersion = 16;

// A type or name: a number, or a UTF-16 text when Text is not empty.
struct ResourceId {
    std::uint16_t Number = 0;
    std::u16string Text;
    friend bool operator==(const ResourceId&, const ResourceId&) = default;
};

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

// Puts the version information `versionResource` (a whole VS_VERSIONINFO, as
// ReadPeVersionResource gives it) in place of the tree's own, under name 1
// and the language of the one it replaces (neutral when there was none).
void SetVersionResource(ResourceTree& tree, std::vector<std::uint8_t> versionResource);

// The images of an .ico file as icon resources: every image of the file,
// under the name and language of the tree's first icon group (1 when it has
// none), numbered on from the tree's highest icon. False, leaving the tree as
// it was, when `ico` is not an icon file or its images cannot be numbered
// below 65536.
[[nodiscard]] bool SetIcon(ResourceTree& tree, std::span<const std::uint8_t> ico);
// Whether `ico` is an icon file: its directory, then images that each lie
// inside the file behind the directory and together are no larger than the
// file (images of a real icon file do not share bytes; a directory whose
// entries all name one image would be copied once per entry).
[[nodiscard]] bool IsIconFile(std::span<const std::uint8_t> ico);

}  // namespace qarv
