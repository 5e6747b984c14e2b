#pragma once
// The chain of directory records in volume 1: `count` records, the first at
// kDirectoryStart and each further one where the previous record's
// NextHeader points. Written once for the component's reader and for the
// single-file locator's check, which differ only in how a record is read.
#include <cstdint>
#include <optional>

#include "archive/format/archive_format.hpp"

namespace qarv {

// Calls `readAt(offset)` for each record of the chain; it reads the record at
// that offset of volume 1 and gives its NextHeader, or none when it cannot.
// False when a record cannot be read or the chain points before the volume's
// start (a negative NextHeader names no place in volume 1).
template <class ReadRecordAt>
[[nodiscard]] bool WalkDirectoryChain(std::int32_t count, ReadRecordAt&& readAt) {
    std::int64_t offset = kDirectoryStart;
    for (std::int32_t i = 0; i < count; ++i) {
        if (offset < 0) return false;
        const std::optional<std::int64_t> next = readAt(offset);
        if (!next) return false;
        offset = *next;
    }
    return true;
}

}  // namespace qarv
