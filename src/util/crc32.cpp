#include "util/crc32.hpp"

#include <array>

#include "util/little_endian.hpp"

namespace qarv {
namespace {

// Slicing by eight: eight table lookups retire eight input bytes, so the
// checksum keeps up with the decoder instead of doubling its cost.
using Tables = std::array<std::array<std::uint32_t, 256>, 8>;

// Made at the first use rather than stored: 8 KiB of tables computed in a
// few microseconds cost nothing at run time, while stored they would weigh on
// the loader program, whose size is kept small for downloads.
void FillTables(Tables& t) noexcept {
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[0][i] = c;
    }
    for (std::size_t i = 0; i < 256; ++i)
        for (std::size_t s = 1; s < 8; ++s) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
}

// Zero-initialised storage at namespace scope (the one kind of object that
// goes to .bss and takes no room in a Windows program file), filled once: a
// table initialised in its definition would be computed by the compiler and
// stored after all.
Tables tables;

const Tables& TheTables() noexcept {
    [[maybe_unused]] static const bool filled = (FillTables(tables), true);
    return tables;
}

}  // namespace

std::uint32_t Crc32(std::span<const std::uint8_t> data, std::uint32_t crc) noexcept {
    const Tables& t = TheTables();
    const std::uint8_t* p = data.data();
    std::size_t n = data.size();
    crc = ~crc;
    while (n >= 8) {
        const std::uint32_t lo = crc ^ Le32(p);
        crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^
              t[4][lo >> 24] ^ t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
        p += 8;
        n -= 8;
    }
    while (n--) crc = t[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

}  // namespace qarv
