#include "support/elf_image.hpp"

#include <algorithm>
#include <iterator>

namespace qarv::test {

Bytes MinimalElf() {
    Bytes image(kMinimalElfSize, 0);
    // Magic, 64-bit class, little-endian, header version 1.
    const std::uint8_t ident[] = {0x7F, 'E', 'L', 'F', 2, 1, 1};
    std::copy(std::begin(ident), std::end(ident), image.begin());
    return image;
}

}  // namespace qarv::test
