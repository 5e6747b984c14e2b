#pragma once
// The moment a local date and time names, from the time zone's offsets as
// the C library reports them, learnt once per year and then read without a
// lock: mktime looks at the zone's file again on every call (a stat of
// /etc/localtime for every file extracted), and every conversion of the C
// library takes one lock that all threads setting dates meet.
#include <ctime>
#include <optional>

namespace qarv::platform {

// The one moment whose local time is these fields (year 1980 to 2107); none
// for a time that a change of offset skips or repeats, or when the zone
// cannot be read, which the caller settles by mktime's rule.
[[nodiscard]] std::optional<std::time_t> UnambiguousLocalTime(const std::tm& fields) noexcept;

}  // namespace qarv::platform
