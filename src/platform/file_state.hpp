#pragma once
// What an open file looks like now: compared before and after reading it, it
// tells a source that stayed put from one that changed under the reader.
#include <cstdint>
#include <cstdio>
#include <optional>

namespace qarv::platform {

struct TFileState {
    std::int64_t Size = 0;
    std::int64_t ModifiedTicks = 0;  // last-write time in the system's finest unit
    friend bool operator==(const TFileState&, const TFileState&) = default;
};

// The size and last-write time of the open file; none when they cannot be read (errno set).
[[nodiscard]] std::optional<TFileState> OpenFileState(std::FILE* file) noexcept;

}  // namespace qarv::platform
