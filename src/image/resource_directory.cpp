/*
 * Walks a PE image's resource directory and hands out its entries, ids and data, with running
 * totals that bound the whole walk. FindResourceData and FindResourcePlace take the root from the
 * image's data directory, go down through type and name to one language, and end at a data entry;
 * the first returns bytes, the second a place in the file. The totals live in the reader object,
 * so each of these two calls starts afresh, while a caller that keeps one reader spends them
 * across its calls.
 */
#include "image/resource_directory.hpp"

#include <algorithm>
#include <array>

#include "image/pe_layout.hpp"
#include "util/little_endian.hpp"

namespace qarv {
namespace {

using namespace pe_layout;

// A real program carries a few hundred resources; these bounds are far
// above that and keep the walk of a hostile directory short.
constexpr std::size_t kMaxDirectoryEntries = 1 << 14;
constexpr std::size_t kMaxEntries = 1 << 16;
constexpr std::size_t kMaxNameUnits = 1 << 20;

// Changes ASCII letters only, and to upper case. The direction matters for the order: u'_' (0x5F)
// sorts after u'Z' (0x5A) but would sort before u'z' (0x7A).
char16_t Fold(char16_t c) noexcept { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }

}  // namespace

bool ResourceIdBefore(const ResourceId& a, const ResourceId& b) noexcept {
    // Here just one of the two has a text, and that one goes first.
    if (a.Text.empty() != b.Text.empty()) return !a.Text.empty();
    if (a.Text.empty()) return a.Number < b.Number;
    return std::lexicographical_compare(a.Text.begin(), a.Text.end(), b.Text.begin(), b.Text.end(),
                                        [](char16_t x, char16_t y) { return Fold(x) < Fold(y); });
}

// Equality is derived from the order, so the two cannot disagree. It is wider than ResourceId's
// own operator==, which keeps "Icon" and "ICON" apart.
bool SameResourceId(const ResourceId& a, const ResourceId& b) noexcept {
    return !ResourceIdBefore(a, b) && !ResourceIdBefore(b, a);
}

ResourceDirectoryReader::ResourceDirectoryReader(const PeImage& image, std::uint32_t rootRva) noexcept
    : image_(image), root_(rootRva), dataBudget_(image.FileSize()) {}

std::optional<std::vector<ResourceEntry>> ResourceDirectoryReader::Entries(std::uint32_t offset) {
    std::array<std::uint8_t, kResourceDirectoryHeaderSize> header{};
    if (!image_.ReadRva(std::uint64_t{root_} + offset, header)) return std::nullopt;
    const std::size_t count = std::size_t{Le16(&header[kResourceNamedEntriesField])} + Le16(&header[kResourceIdEntriesField]);
    // entriesRead_ grows only after this check, so it never passes kMaxEntries and the subtraction
    // cannot wrap. With 65000 entries read, a directory of 536 still passes and one of 537 does
    // not.
    if (count > kMaxDirectoryEntries || count > kMaxEntries - entriesRead_) return std::nullopt;
    entriesRead_ += count;
    std::vector<std::uint8_t> raw(count * kResourceEntrySize);
    if (!image_.ReadRva(std::uint64_t{root_} + offset + kResourceDirectoryHeaderSize, raw)) return std::nullopt;
    std::vector<ResourceEntry> entries(count);
    for (std::size_t i = 0; i < count; ++i)
        entries[i] = {Le32(&raw[i * kResourceEntrySize]), Le32(&raw[i * kResourceEntrySize + 4])};
    return entries;
}

std::optional<ResourceId> ResourceDirectoryReader::Id(std::uint32_t nameField) {
    ResourceId id;
    if ((nameField & kResourceHighBit) == 0) {
        // A number that does not fit 16 bits is refused, not cut down: 0x10000 would otherwise
        // turn into id 0.
        if (nameField > 0xFFFF) return std::nullopt;
        id.Number = static_cast<std::uint16_t>(nameField);
        return id;
    }
    const std::uint64_t at = std::uint64_t{root_} + (nameField & ~kResourceHighBit);
    std::array<std::uint8_t, 2> length{};
    // An empty text is refused because an id with an empty Text counts as a number, here 0.
    if (!image_.ReadRva(at, length) || Le16(length.data()) == 0) return std::nullopt;
    const std::size_t units = Le16(length.data());
    if (units > kMaxNameUnits - nameUnitsRead_) return std::nullopt;
    nameUnitsRead_ += units;
    std::vector<std::uint8_t> chars(units * 2);
    if (!image_.ReadRva(at + 2, chars)) return std::nullopt;
    for (std::size_t i = 0; i < chars.size(); i += 2) id.Text.push_back(static_cast<char16_t>(Le16(&chars[i])));
    return id;
}

std::optional<std::vector<std::uint8_t>> ResourceDirectoryReader::Data(std::uint32_t offset, std::uint32_t& codePage,
                                                                       std::uint32_t limit) {
    std::array<std::uint8_t, kResourceDataEntrySize> entry{};
    if (!image_.ReadRva(std::uint64_t{root_} + offset, entry)) return std::nullopt;
    const std::uint32_t rva = Le32(&entry[0]);
    const std::uint32_t size = Le32(&entry[4]);
    const std::uint32_t kept = std::min(size, limit);
    // The range check takes the full size, the budget only what is kept: of 5000 bytes under a
    // limit of 100, all 5000 must have a place in the file, but 100 are charged and copied.
    if (kept > dataBudget_ || !image_.FileOffset(rva, size)) return std::nullopt;
    dataBudget_ -= kept;
    // Set only after the checks above; when they fail, the caller's value stays as it was.
    codePage = Le32(&entry[8]);
    std::vector<std::uint8_t> data(kept);
    if (!image_.ReadRva(rva, data)) return std::nullopt;
    return data;
}

namespace {

// The data entry of resource `type`/`name` in the language Windows picks
// first of `languages` (else the first one listed), as an offset for `reader`.
std::optional<std::uint32_t> FindDataEntry(ResourceDirectoryReader& reader, std::uint16_t type, std::uint16_t name,
                                           std::span<const std::uint16_t> languages) {
    // The subdirectory under the numbered entry `id`; named entries never match.
    const auto under = [&](std::uint32_t offset, std::uint32_t id) -> std::optional<std::uint32_t> {
        const auto entries = reader.Entries(offset);
        if (!entries) return std::nullopt;
        const auto found = std::find_if(entries->begin(), entries->end(), [id](const ResourceEntry& e) { return e.Name == id; });
        if (found == entries->end() || (found->Target & kResourceHighBit) == 0) return std::nullopt;
        return found->Target & ~kResourceHighBit;
    };
    // The root directory lies at offset 0. Each further step is taken only when the one before it
    // gave a subdirectory.
    const auto names = under(0, type);
    const auto languageDirectory = names ? under(*names, name) : std::nullopt;
    const auto entries = languageDirectory ? reader.Entries(*languageDirectory) : std::nullopt;
    if (!entries || entries->empty()) return std::nullopt;
    const ResourceEntry* chosen = &entries->front();
    // The outer loop runs over the wanted languages, so their order decides, not the directory's.
    // Wanting 9 then 7 among entries 5, 7, 9 gives 9; among entries 5, 6 nothing matches and the
    // first, 5, stays.
    for (const std::uint16_t language : languages) {
        const auto found = std::find_if(entries->begin(), entries->end(),
                                        [language](const ResourceEntry& e) { return e.Name == language; });
        if (found != entries->end()) {
            chosen = &*found;
            break;
        }
    }
    // The third level has to end in data; one more subdirectory counts as malformed.
    if ((chosen->Target & kResourceHighBit) != 0) return std::nullopt;
    return chosen->Target;
}

std::optional<std::uint32_t> ResourceRoot(const PeImage& image) {
    const std::optional<PeDataDirectory> resources = image.DataDirectory(kResourceDirectory);
    if (!resources || resources->Rva == 0 || resources->Size == 0) return std::nullopt;
    return resources->Rva;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> FindResourceData(const PeImage& image, std::uint16_t type, std::uint16_t name,
                                                          std::span<const std::uint16_t> languages, std::uint32_t limit) {
    const std::optional<std::uint32_t> root = ResourceRoot(image);
    if (!root) return std::nullopt;
    ResourceDirectoryReader reader(image, *root);
    const std::optional<std::uint32_t> entry = FindDataEntry(reader, type, name, languages);
    if (!entry) return std::nullopt;
    std::uint32_t codePage = 0;
    return reader.Data(*entry, codePage, limit);
}

std::optional<ResourceDataPlace> FindResourcePlace(const PeImage& image, std::uint16_t type, std::uint16_t name) {
    const std::optional<std::uint32_t> root = ResourceRoot(image);
    if (!root) return std::nullopt;
    ResourceDirectoryReader reader(image, *root);
    // With no languages wanted, FindDataEntry settles on the first one listed.
    const std::optional<std::uint32_t> entry = FindDataEntry(reader, type, name, {});
    std::array<std::uint8_t, kResourceDataEntrySize> raw{};
    // Reads the 16-byte data entry directly instead of through Data, so the resource's content is
    // not read. The entry's offset counts from the root, but the address inside it is an RVA,
    // which FileOffset turns into a place in the file.
    if (!entry || !image.ReadRva(std::uint64_t{*root} + *entry, raw)) return std::nullopt;
    const std::uint32_t size = Le32(&raw[4]);
    const std::optional<std::uint64_t> offset = image.FileOffset(Le32(&raw[0]), size);
    if (!offset) return std::nullopt;
    return ResourceDataPlace{*offset, size};
}

}  // namespace qarv
