/*
 * Turns a PE image's resources into a flat list and writes such a list back as the bytes of a
 * resource section. Read fills the list through a single ResourceDirectoryReader, whose bounds
 * therefore cover the image's whole directory. Layout works in steps that build on each other:
 * SortedUnique orders the list, Shape groups it by type and name, Plan gives every part its
 * offset, and only then are bytes written. The groups point into the tree's own resources and hold
 * indices into the sorted list, so neither may change until Layout is done.
 */
#include "image/resource_tree.hpp"

#include <algorithm>
#include <map>

#include "image/pe_image.hpp"
#include "util/little_endian.hpp"

namespace qarv {
namespace {

using namespace pe_layout;

// The laid-out section is at most this large: a loader's resources with an
// icon file (at most 16 MiB) and a version resource are a few megabytes.
constexpr std::uint64_t kMaxSectionBytes = 64 << 20;
// Only the data is padded to this. Directories and data entries have sizes that are multiples of 8
// anyway, and the texts follow one another unpadded.
constexpr std::uint32_t kDataAlignment = 8;

}  // namespace

std::optional<ResourceTree> ResourceTree::Read(platform::ByteSource& source) {
    const std::optional<PeImage> image = PeImage::Read(source);
    if (!image) return std::nullopt;
    ResourceTree tree;
    const std::optional<PeDataDirectory> directory = image->DataDirectory(kResourceDirectory);
    if (!directory || directory->Rva == 0 || directory->Size == 0) return tree;
    ResourceDirectoryReader reader(*image, directory->Rva);

    // Exactly three levels: a directory that points back at itself cannot loop.
    const auto types = reader.Entries(0);
    if (!types) return std::nullopt;
    // One malformed entry at any level fails the whole read, so a tree that is returned lacks
    // nothing the directory listed.
    for (const ResourceEntry& type : *types) {
        Resource resource;
        const auto typeId = reader.Id(type.Name);
        const auto names = typeId && (type.Target & kResourceHighBit) != 0 ? reader.Entries(type.Target & ~kResourceHighBit)
                                                                            : std::nullopt;
        if (!names) return std::nullopt;
        resource.Type = *typeId;
        for (const ResourceEntry& name : *names) {
            const auto nameId = reader.Id(name.Name);
            const auto languages = nameId && (name.Target & kResourceHighBit) != 0
                                       ? reader.Entries(name.Target & ~kResourceHighBit)
                                       : std::nullopt;
            if (!languages) return std::nullopt;
            resource.Name = *nameId;
            for (const ResourceEntry& language : *languages) {
                if (language.Name > 0xFFFF || (language.Target & kResourceHighBit) != 0) return std::nullopt;
                resource.Language = static_cast<std::uint16_t>(language.Name);
                auto data = reader.Data(language.Target, resource.CodePage);
                if (!data) return std::nullopt;
                resource.Data = std::move(*data);
                // Pushes a copy, because Type and Name are needed again for the next language;
                // CodePage and Data are set anew on each round.
                tree.resources_.push_back(resource);
            }
        }
    }
    return tree;
}

// The pointer leads into resources_, so a later Add or Remove may leave it dangling. A type with a
// text is passed over whatever its Number holds.
const Resource* ResourceTree::Find(std::uint16_t type) const {
    for (const Resource& resource : resources_)
        if (resource.Type.Text.empty() && resource.Type.Number == type) return &resource;
    return nullptr;
}

void ResourceTree::Remove(std::uint16_t type) {
    std::erase_if(resources_, [&](const Resource& r) { return r.Type.Text.empty() && r.Type.Number == type; });
}

namespace {

// The tree's shape: per type its names, per name its languages (indices
// into the sorted resources).
struct NameNode {
    // Points at the id of the group's first resource in sorted order. Where spellings differ only
    // in case, that one's spelling is written for the whole group.
    const ResourceId* Id;
    std::vector<std::size_t> Languages;
};
struct TypeNode {
    const ResourceId* Id;
    std::vector<NameNode> Names;
};

// The resources in the order of the tree; of equal keys, which would make a
// lookup ambiguous, the first one stays.
std::vector<const Resource*> SortedUnique(const std::vector<Resource>& resources) {
    std::vector<const Resource*> sorted;
    for (const Resource& resource : resources) sorted.push_back(&resource);
    // The sort has to be stable: resources with equal keys keep the order they were added in,
    // which decides the one that survives below.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Resource* a, const Resource* b) {
        if (!SameResourceId(a->Type, b->Type)) return ResourceIdBefore(a->Type, b->Type);
        if (!SameResourceId(a->Name, b->Name)) return ResourceIdBefore(a->Name, b->Name);
        return a->Language < b->Language;
    });
    // std::unique compares neighbours only, so it relies on the sort above using the same notion
    // of equality.
    sorted.erase(std::unique(sorted.begin(), sorted.end(),
                             [](const Resource* a, const Resource* b) {
                                 return SameResourceId(a->Type, b->Type) && SameResourceId(a->Name, b->Name) && a->Language == b->Language;
                             }),
                 sorted.end());
    return sorted;
}

// Comparing with the last group is enough because the input is sorted. Type/name/language keys
// 3/1/0, 3/2/0 and 14/1/0 give type 3 with names 1 and 2 (indices 0 and 1) and type 14 with name 1
// (index 2).
std::vector<TypeNode> Shape(const std::vector<const Resource*>& sorted) {
    std::vector<TypeNode> types;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        const Resource& r = *sorted[i];
        if (types.empty() || !SameResourceId(*types.back().Id, r.Type)) types.push_back({&r.Type, {}});
        // Taken only after the push above, which may move the type nodes in memory.
        std::vector<NameNode>& names = types.back().Names;
        if (names.empty() || !SameResourceId(*names.back().Id, r.Name)) names.push_back({&r.Name, {}});
        names.back().Languages.push_back(i);
    }
    return types;
}

// Doubles as the offset of an entry inside its directory: DirectorySize(2) is 16 + 2 * 8 = 32,
// where the third entry starts.
std::uint64_t DirectorySize(std::size_t entries) noexcept {
    return kResourceDirectoryHeaderSize + std::uint64_t{entries} * kResourceEntrySize;
}

// Where each part of the section lies: every directory first (root, the
// types', the names'), then the data entries, the texts and the data. In
// 64 bits: the caller checks the end before anything is written.
struct SectionPlan {
    std::uint64_t DataEntries = 0;
    // Keyed by the exact text: ids that share one share its place, while spellings that differ in
    // case get a place each.
    std::map<std::u16string, std::uint64_t> Texts;
    // Runs parallel to the sorted resources: DataAt[i] belongs to sorted[i].
    std::vector<std::uint64_t> DataAt;
    std::uint64_t End = 0;
};

// Layout steps through the directories in this same order when it writes, so the two must change
// together. One numbered type with one numbered name and one language takes 24 bytes for each of
// three directories, which puts the data entry at 72 and the data at 88.
SectionPlan Plan(const std::vector<TypeNode>& types, const std::vector<const Resource*>& sorted) {
    SectionPlan plan;
    std::uint64_t end = DirectorySize(types.size());
    for (const TypeNode& type : types) end += DirectorySize(type.Names.size());
    for (const TypeNode& type : types)
        for (const NameNode& name : type.Names) end += DirectorySize(name.Languages.size());
    plan.DataEntries = end;
    end += std::uint64_t{sorted.size()} * kResourceDataEntrySize;
    for (const TypeNode& type : types) {
        plan.Texts.emplace(type.Id->Text, 0);
        for (const NameNode& name : type.Names) plan.Texts.emplace(name.Id->Text, 0);
    }
    // Numbered ids have entered the empty text; it is removed so that no room is set aside for it.
    plan.Texts.erase(std::u16string());
    for (auto& [text, offset] : plan.Texts) {
        offset = end;
        // A 16-bit length and the units, with no terminator: a text of 4 units takes 10 bytes.
        end += 2 + 2 * std::uint64_t{text.size()};
    }
    for (const Resource* r : sorted) {
        // If the texts end at 98, the data starts at 104. The bytes skipped stay zero, as Layout
        // starts from a zeroed buffer.
        end = AlignUp(end, kDataAlignment);
        plan.DataAt.push_back(end);
        end += r->Data.size();
    }
    plan.End = end;
    return plan;
}

// Whether every directory's named and numbered entries can be counted in
// their 16-bit fields, and every text's length in its own.
bool FitsTheFormat(const std::vector<TypeNode>& types) {
    const auto countable = [](const auto& ids) {
        std::size_t named = 0;
        for (const ResourceId* id : ids) named += id->Text.empty() ? 0 : 1;
        return named <= 0xFFFF && ids.size() - named <= 0xFFFF;
    };
    std::vector<const ResourceId*> ids;
    for (const TypeNode& type : types) {
        ids.push_back(type.Id);
        std::vector<const ResourceId*> names;
        for (const NameNode& name : type.Names) {
            // Languages are always numbered, so their whole number goes into one 16-bit count.
            if (name.Id->Text.size() > 0xFFFF || name.Languages.size() > 0xFFFF) return false;
            names.push_back(name.Id);
        }
        if (type.Id->Text.size() > 0xFFFF || !countable(names)) return false;
    }
    return countable(ids);
}

}  // namespace

std::optional<std::vector<std::uint8_t>> ResourceTree::Layout(std::uint32_t rva) const {
    const std::vector<const Resource*> sorted = SortedUnique(resources_);
    const std::vector<TypeNode> types = Shape(sorted);
    const SectionPlan plan = Plan(types, sorted);
    // These checks come before the allocation and before the narrowing casts below, which rely on
    // them. End is 64 bits wide, so adding an rva near 4 GiB does not wrap.
    if (!FitsTheFormat(types) || plan.End > kMaxSectionBytes || rva + plan.End > 0xFFFF'FFFFu) return std::nullopt;

    // Every offset is below kMaxSectionBytes from here on, so each fits its 32-bit field.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(plan.End), 0);
    const auto at = [](std::uint64_t offset) { return static_cast<std::size_t>(offset); };
    // Plan entered the texts of these same nodes, so at() finds each of them.
    const auto idField = [&](const ResourceId& id) {
        return id.Text.empty() ? std::uint32_t{id.Number} : kResourceHighBit | static_cast<std::uint32_t>(plan.Texts.at(id.Text));
    };
    // A directory: its header with the counts, then per entry the name and the target.
    const auto writeDirectory = [&](std::uint64_t where, const std::vector<std::pair<std::uint32_t, std::uint64_t>>& entries,
                                    std::size_t named) {
        // Only the two counts are written; the header's other fields stay zero. The named entries
        // must come first in `entries`, which the sort has seen to.
        PutLe16(&out[at(where + kResourceNamedEntriesField)], static_cast<std::uint16_t>(named));
        PutLe16(&out[at(where + kResourceIdEntriesField)], static_cast<std::uint16_t>(entries.size() - named));
        for (std::size_t i = 0; i < entries.size(); ++i) {
            PutLe32(&out[at(where + DirectorySize(i))], entries[i].first);
            PutLe32(&out[at(where + DirectorySize(i) + 4)], static_cast<std::uint32_t>(entries[i].second));
        }
    };
    const auto namedCount = [](const auto& nodes) {
        return static_cast<std::size_t>(std::count_if(nodes.begin(), nodes.end(), [](const auto& n) { return !n.Id->Text.empty(); }));
    };

    std::uint64_t next = DirectorySize(types.size());  // where the next directory goes
    std::vector<std::pair<std::uint32_t, std::uint64_t>> rootEntries;
    for (const TypeNode& type : types) {
        // `next` is the place the type's directory will get; it is written further down, once the
        // places of its names' directories are known.
        rootEntries.push_back({idField(*type.Id), kResourceHighBit | next});
        next += DirectorySize(type.Names.size());
    }
    writeDirectory(0, rootEntries, namedCount(types));
    // Goes over the type directories a second time, while `next` already stands behind the last of
    // them, at the first name directory. With two types of one name each, typeAt takes 32 and 56,
    // and `next` goes on from 80.
    std::uint64_t typeAt = DirectorySize(types.size());
    for (const TypeNode& type : types) {
        std::vector<std::pair<std::uint32_t, std::uint64_t>> nameEntries;
        for (const NameNode& name : type.Names) {
            nameEntries.push_back({idField(*name.Id), kResourceHighBit | next});
            // Languages are numbers; each leads to its data entry.
            std::vector<std::pair<std::uint32_t, std::uint64_t>> languageEntries;
            // A resource's index in the sorted list is also the number of its data entry: index 3
            // leads to DataEntries + 48.
            for (const std::size_t index : name.Languages)
                languageEntries.push_back({sorted[index]->Language, plan.DataEntries + index * std::uint64_t{kResourceDataEntrySize}});
            writeDirectory(next, languageEntries, 0);
            next += DirectorySize(name.Languages.size());
        }
        writeDirectory(typeAt, nameEntries, namedCount(type.Names));
        typeAt += DirectorySize(type.Names.size());
    }
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        const std::uint64_t entry = plan.DataEntries + i * std::uint64_t{kResourceDataEntrySize};
        // This field is an RVA, not an offset from the root, so the bytes are right only for a
        // section placed at `rva`. With rva 0x5000 and data at 88 it holds 0x5058.
        PutLe32(&out[at(entry)], static_cast<std::uint32_t>(rva + plan.DataAt[i]));
        PutLe32(&out[at(entry + 4)], static_cast<std::uint32_t>(sorted[i]->Data.size()));
        PutLe32(&out[at(entry + 8)], sorted[i]->CodePage);
        std::copy(sorted[i]->Data.begin(), sorted[i]->Data.end(), out.begin() + static_cast<std::ptrdiff_t>(plan.DataAt[i]));
    }
    for (const auto& [text, offset] : plan.Texts) {
        // The length counts UTF-16 units, not bytes, as ResourceDirectoryReader::Id expects when
        // it reads the text back.
        PutLe16(&out[at(offset)], static_cast<std::uint16_t>(text.size()));
        for (std::size_t i = 0; i < text.size(); ++i) PutLe16(&out[at(offset + 2 + 2 * i)], text[i]);
    }
    return out;
}

}  // namespace qarv
