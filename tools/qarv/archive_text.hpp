#pragma once
// How the commands show what an archive's records hold.
#include <cstdint>
#include <string>
#include <string_view>

#include "util/strings.hpp"  // Shown: names as a terminal shows them

namespace qarv::tool {

// A stored file date as "YYYY-MM-DD hh:mm:ss"; it is kept in local time already.
[[nodiscard]] std::string FormatDate(double fileDate);

// `compressed` as a percentage of `original`, rounded as the component rounds
// its ratios (halves to even), in 64 bits: an archive's totals can pass the
// 2 GiB at which the component's own 32-bit totals stop. 0 for an empty original.
[[nodiscard]] std::int64_t RatioPercent(std::int64_t compressed, std::int64_t original) noexcept;

// "1 file", "7 files".
[[nodiscard]] std::string CountOf(std::int64_t count, const char* singular, const char* plural);

}  // namespace qarv::tool
