/*
 * Turns dates, sizes, counts and stored names into the text that the commands print; the functions
 * share no state and do not call one another.
 */
#include "archive_text.hpp"

#include <fmt/core.h>

#include "util/dates.hpp"

namespace qarv::tool {

std::string FormatDate(double fileDate) {
    const DateParts p = DecodeDateTime(fileDate);
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", p.Year, p.Month, p.Day, p.Hour, p.Minute, p.Second);
}

std::int64_t RatioPercent(std::int64_t compressed, std::int64_t original) noexcept {
    if (original <= 0 || compressed < 0) return 0;
    // An archive holds less than 2^40 bytes (255 volumes of 2 GiB): no overflow.
    const std::int64_t scaled = compressed * 100;
    const std::int64_t quotient = scaled / original;
    const std::int64_t twiceRemainder = (scaled % original) * 2;
    // An exact half goes to the even neighbour: 1 of 8 gives 100 / 8 = 12 remainder 4 and stays
    // 12, while 3 of 8 gives 37 remainder 4 and becomes 38.
    if (twiceRemainder > original || (twiceRemainder == original && quotient % 2 == 1)) return quotient + 1;
    return quotient;
}

std::string CountOf(std::int64_t count, const char* singular, const char* plural) {
    return fmt::format("{} {}", count, count == 1 ? singular : plural);
}

std::string Shown(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, bytes from 128 up would otherwise compare below 32 and be escaped.
        const auto code = static_cast<unsigned char>(c);
        if (code < 32 || code == 127) shown += fmt::format("\\x{:02X}", code);
        else shown += c;
    }
    return shown;
}

}  // namespace qarv::tool
