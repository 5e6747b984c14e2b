/*
 * Edits a resource tree in memory, replacing its version information or its program icon. The icon
 * file is checked in full first, so the copying that follows can cut images out of it without
 * further tests. The new icons go into a second tree, built from the resources that stay, which
 * takes the caller's place at the end; a refusal therefore leaves the caller's tree as it was.
 */
#include "image/identity_resources.hpp"

#include <algorithm>

#include "util/little_endian.hpp"

namespace qarv {
namespace {

// An .ico file: reserved 0, type 1, count; 16 bytes per image: width,
// height, colours, reserved, planes, bits per pixel, size, file offset.
constexpr std::size_t kIconHeaderSize = 6;
constexpr std::size_t kIconEntrySize = 16;
// A group icon resource: the same header; 14 bytes per image, the file
// offset replaced by the 16-bit number of its icon resource.
constexpr std::size_t kGroupEntrySize = 14;

Resource MakeResource(std::uint16_t type, ResourceId name, std::uint16_t language, std::vector<std::uint8_t> data) {
    Resource resource;
    resource.Type.Number = type;
    resource.Name = std::move(name);
    resource.Language = language;
    resource.Data = std::move(data);
    return resource;
}

}  // namespace

void SetVersionResource(ResourceTree& tree, std::vector<std::uint8_t> versionResource) {
    const Resource* own = tree.Find(kResourceVersion);
    // The language is copied here, before the removal below, because `own` refers to a resource
    // held by the tree.
    Resource version = MakeResource(kResourceVersion, ResourceId{1, {}}, own ? own->Language : std::uint16_t{0},
                                    std::move(versionResource));
    tree.Remove(kResourceVersion);
    tree.Add(std::move(version));
}

bool IsIconFile(std::span<const std::uint8_t> ico) {
    // The size is tested first, since the three reads behind it need all six header bytes.
    if (ico.size() < kIconHeaderSize || Le16(&ico[0]) != 0 || Le16(&ico[2]) != 1 || Le16(&ico[4]) == 0) return false;
    const std::size_t count = Le16(&ico[4]);
    const std::uint64_t directoryEnd = kIconHeaderSize + count * kIconEntrySize;
    if (ico.size() < directoryEnd) return false;
    std::uint64_t total = directoryEnd;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = &ico[kIconHeaderSize + i * kIconEntrySize];
        const std::uint64_t size = Le32(entry + 8);
        const std::uint64_t offset = Le32(entry + 12);
        // The offset is known to be within the file by the time it is subtracted, so the
        // difference cannot wrap round. Adding offset and size is avoided.
        if (size == 0 || offset < directoryEnd || offset > ico.size() || size > ico.size() - offset) return false;
        total += size;
    }
    // Two entries naming the same 1000-byte image in a file of 1038 bytes add up to 38 + 1000 +
    // 1000 = 2038 and are refused.
    return total <= ico.size();
}

bool SetIcon(ResourceTree& tree, std::span<const std::uint8_t> ico) {
    if (!IsIconFile(ico)) return false;
    // The first group is the program's icon, the one Explorer shows: it
    // keeps its name, so whatever loads it by name finds the new one.
    ResourceId groupName{1, {}};
    std::uint16_t language = 0;
    std::vector<std::uint16_t> oldIcons;
    if (const Resource* group = tree.Find(kResourceGroupIcon)) {
        groupName = group->Name;
        language = group->Language;
        const std::vector<std::uint8_t>& data = group->Data;
        const std::size_t count = data.size() >= kIconHeaderSize ? Le16(&data[4]) : 0;
        // A group shorter than its count promises yields the entries that are there in full.
        for (std::size_t i = 0; i < count && kIconHeaderSize + (i + 1) * kGroupEntrySize <= data.size(); ++i)
            oldIcons.push_back(Le16(&data[kIconHeaderSize + i * kGroupEntrySize + 12]));
    }
    std::vector<Resource> kept;
    std::uint16_t lastIcon = 0;
    for (const Resource& r : tree.Resources()) {
        const bool number = r.Type.Text.empty() && r.Name.Text.empty();
        if (number && r.Type.Number == kResourceGroupIcon && SameResourceId(r.Name, groupName)) continue;
        if (number && r.Type.Number == kResourceIcon &&
            std::find(oldIcons.begin(), oldIcons.end(), r.Name.Number) != oldIcons.end())
            continue;
        // Icons that are dropped do not count, so their numbers can be given out again. If 1 to 3
        // go and 5 stays, the new icons start at 6; if none stays, they start at 1.
        if (number && r.Type.Number == kResourceIcon) lastIcon = std::max(lastIcon, r.Name.Number);
        kept.push_back(r);
    }

    const std::size_t count = Le16(&ico[4]);
    // The last number given out is lastIcon + count: after 65530, five images still fit and six do
    // not.
    if (lastIcon + count > 0xFFFF) return false;
    // The copied header already holds the image count, so exactly that many entries must be
    // appended below.
    Resource group = MakeResource(kResourceGroupIcon, groupName, language,
                                  std::vector<std::uint8_t>(ico.begin(), ico.begin() + kIconHeaderSize));
    ResourceTree edited;
    for (Resource& r : kept) edited.Add(std::move(r));
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = &ico[kIconHeaderSize + i * kIconEntrySize];
        const auto number = static_cast<std::uint16_t>(lastIcon + 1 + i);
        // Taken before the insertion, as the start of the new entry. The first one starts at 6:
        // twelve bytes are copied, two are added by the resize, and the icon number goes to 18.
        const std::size_t at = group.Data.size();
        group.Data.insert(group.Data.end(), entry, entry + 12);
        group.Data.resize(at + kGroupEntrySize);
        PutLe16(&group.Data[at + 12], number);
        const std::size_t offset = Le32(entry + 12);
        edited.Add(MakeResource(kResourceIcon, ResourceId{number, {}}, language,
                                std::vector<std::uint8_t>(ico.begin() + offset, ico.begin() + offset + Le32(entry + 8))));
    }
    edited.Add(std::move(group));
    tree = std::move(edited);
    return true;
}

}  // namespace qarv
