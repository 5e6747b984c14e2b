#include "archive/format/TlzhFileStats.hpp"

#include <cmath>
#include <limits>

namespace qarv {

namespace {

// The rule in extended precision, for what the exact quotient below cannot
// settle alone.
std::uint8_t ExtendedPercent(std::int32_t a, std::int32_t b) noexcept {
    // long double is the x87 extended format on the x86 targets: 64-bit mantissa.
    const long double scaled = static_cast<long double>(a) / static_cast<long double>(b) * 100.0L;
    long double rounded = std::floor(scaled);
    const long double fraction = scaled - rounded;
    if (fraction > 0.5L || (fraction == 0.5L && std::fmod(rounded, 2.0L) != 0.0L)) rounded += 1.0L;
    if (rounded < static_cast<long double>(std::numeric_limits<std::int32_t>::min()) ||
        rounded > static_cast<long double>(std::numeric_limits<std::int32_t>::max()))
        return 0;
    if (rounded < 0.0L) return 0;
    if (rounded > 255.0L) return 255;
    return static_cast<std::uint8_t>(rounded);
}

}  // namespace

std::uint8_t Percent(std::int32_t a, std::int32_t b) noexcept {
    if (b == 0) return 0;
    // Called for every block and member: the common case in integers. Below
    // 255 the extended result is within 2^-55 of the exact one, while a
    // quotient that is no half lies at least 1/(2b) >= 2^-32 from one, so
    // both round alike. An exact half (which the extended division may
    // miss by a hair), a negative ratio and one near the clamp take the
    // rule itself.
    if (a >= 0 && b > 0) {
        const std::int64_t scaled = std::int64_t{a} * 100;
        const std::int64_t whole = scaled / b;
        const std::int64_t twiceRest = 2 * (scaled % b);
        if (whole < 255 && twiceRest != b) return static_cast<std::uint8_t>(whole + (twiceRest > b ? 1 : 0));
    }
    return ExtendedPercent(a, b);
}

std::int32_t Saturate32(std::int64_t value) noexcept {
    if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

void AddSaturated(std::int32_t& counter, std::int64_t amount) noexcept {
    counter = Saturate32(static_cast<std::int64_t>(counter) + amount);
}

}  // namespace qarv
