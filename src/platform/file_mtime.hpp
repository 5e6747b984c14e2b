#pragma once
// A file's last-write time as a file date: days since 1899-12-30 in local
// time, the time of day as the fraction (the form directory records carry).
#include <optional>
#include <string>

namespace qarv {

// Empty when the file does not exist or its time cannot be read.
[[nodiscard]] std::optional<double> FileModificationDate(const std::string& path);

}  // namespace qarv
