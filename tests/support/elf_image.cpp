#include "support/elf_image.hpp"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "archive/medium/loader_manifest.hpp"
#include "util/little_endian.hpp"

namespace qarv::test {

Bytes MinimalElf() {
    constexpr std::size_t kHeader = 64, kSectionHeader = 64;
    // The explicit length keeps the embedded zeros, at which a plain literal would end. Sections
    // refer to names by offset: ".shstrtab" starts at 1, ".qarv.medium" at 11.
    constexpr std::string_view kNames("\0.shstrtab\0.qarv.medium\0", 24);
    const std::size_t room = kHeader, names = room + kMaxManifestSize;
    // Rounded up to a multiple of 8 to align the table: an end at 100 gives 107 / 8 * 8 = 104.
    const std::size_t table = (names + kNames.size() + 7) / 8 * 8;
    Bytes image(table + 3 * kSectionHeader, 0);
    // Magic, 64-bit class, little-endian, header version 1.
    const std::uint8_t ident[] = {0x7F, 'E', 'L', 'F', 2, 1, 1};
    std::copy(std::begin(ident), std::end(ident), image.begin());
    PutLe64(&image[0x28], table);  // the section table
    PutLe16(&image[0x3A], kSectionHeader);
    PutLe16(&image[0x3C], 3);
    PutLe16(&image[0x3E], 2);  // the names' section
    std::copy(std::begin(kManifestRoomMark), std::end(kManifestRoomMark),
              image.begin() + static_cast<std::ptrdiff_t>(room));
    std::copy(kNames.begin(), kNames.end(), image.begin() + static_cast<std::ptrdiff_t>(names));
    // Section 1, the room (PROGBITS); section 2, the names (STRTAB).
    const auto section = [&](std::size_t index, std::uint32_t name, std::uint32_t type, std::size_t offset,
                             std::size_t size) {
        std::uint8_t* header = &image[table + index * kSectionHeader];
        PutLe32(header, name);
        PutLe32(header + 4, type);
        PutLe64(header + 24, offset);
        PutLe64(header + 32, size);
    };
    section(1, 11, 1, room, kMaxManifestSize);
    section(2, 1, 3, names, kNames.size());
    return image;
}

}  // namespace qarv::test
