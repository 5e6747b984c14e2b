#include "platform/file_mtime.hpp"

#include <sys/stat.h>

#include <ctime>

#include "util/dates.hpp"
#include "util/Exception.hpp"

namespace qarv {

std::optional<double> FileModificationDate(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    std::tm local{};
    if (::localtime_r(&info.st_mtim.tv_sec, &local) == nullptr) return std::nullopt;
    DateParts parts;
    parts.Year = local.tm_year + 1900;
    parts.Month = local.tm_mon + 1;
    parts.Day = local.tm_mday;
    parts.Hour = local.tm_hour;
    parts.Minute = local.tm_min;
    // A leap second shows as second 60; the file date has no room for it.
    parts.Second = local.tm_sec > 59 ? 59 : local.tm_sec;
    parts.Millisecond = static_cast<int>(info.st_mtim.tv_nsec / 1'000'000);
    try {
        return EncodeDateTime(parts);
    } catch (const EConvertError&) {
        return std::nullopt;  // a year outside 1 to 9999
    }
}

}  // namespace qarv
