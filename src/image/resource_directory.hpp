#pragma once
// The one reader of a PE image's resource directory: its entries, the names
// of its types and resources, and their data entries, each read through the
// image and checked against the file before anything is allocated for it.
// The reader keeps count of what a walk has read so far, so that no hostile
// directory makes a walk long or large: entries in one directory and in all,
// name text in all, and data never more in all than the file holds (real
// resources do not share bytes).
//
// Offsets inside the directory count from its root, as the format has them.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "image/pe_image.hpp"

namespace qarv {

// A type or name: a number, or a UTF-16 text when Text is not empty.
struct ResourceId {
    std::uint16_t Number = 0;
    std::u16string Text;
    friend bool operator==(const ResourceId&, const ResourceId&) = default;
};

// Whether two ids name the same entry for Windows' lookup: equal numbers, or
// texts equal with a-z and A-Z alike.
[[nodiscard]] bool SameResourceId(const ResourceId& a, const ResourceId& b) noexcept;
// The order of a directory's entries that Windows' lookup expects: named
// entries first, by their texts with a-z folded, then numbered ones ascending.
[[nodiscard]] bool ResourceIdBefore(const ResourceId& a, const ResourceId& b) noexcept;

struct ResourceEntry {
    std::uint32_t Name;    // a number, or with the high bit the offset of a counted
                           // UTF-16 text
    std::uint32_t Target;  // with the high bit a subdirectory, else a data entry
};

class ResourceDirectoryReader {
public:
    // A reader of the directory whose root lies at `rootRva` in `image`.
    ResourceDirectoryReader(const PeImage& image, std::uint32_t rootRva) noexcept;

    // The entries of the directory at `offset`; none when it lies outside the
    // file's data or the walk's bounds are spent.
    [[nodiscard]] std::optional<std::vector<ResourceEntry>> Entries(std::uint32_t offset);
    // The id an entry's name field gives.
    [[nodiscard]] std::optional<ResourceId> Id(std::uint32_t nameField);
    // The data of the data entry at `offset`, whole when `limit` is not
    // smaller, else its first `limit` bytes (the whole of it must lie in the
    // file all the same); the code page the entry records goes to `codePage`.
    [[nodiscard]] std::optional<std::vector<std::uint8_t>> Data(std::uint32_t offset, std::uint32_t& codePage,
                                                                std::uint32_t limit = 0xFFFF'FFFFu);

private:
    const PeImage& image_;
    std::uint32_t root_;
    std::uint64_t dataBudget_;
    std::size_t entriesRead_ = 0;
    std::size_t nameUnitsRead_ = 0;
};

// The data of resource `type`/`name` in the language Windows picks first of
// `languages` (else the first one listed), at most `limit` bytes of it; none
// when the image has no resources, no such resource, or a malformed way to
// it. Reads the three directories on the way and that one resource alone.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> FindResourceData(const PeImage& image, std::uint16_t type,
                                                                        std::uint16_t name,
                                                                        std::span<const std::uint16_t> languages,
                                                                        std::uint32_t limit);

// Where the data of resource `type`/`name` (its first language) lies in the
// image's file: how a writer finds what it placed there to fill it in later.
struct ResourceDataPlace {
    std::uint64_t Offset = 0;
    std::uint32_t Size = 0;
};
[[nodiscard]] std::optional<ResourceDataPlace> FindResourcePlace(const PeImage& image, std::uint16_t type,
                                                                 std::uint16_t name);

}  // namespace qarv
