/*
 * Gives a file's last write time as a local date number, or nullopt when the file cannot be
 * queried or its time cannot be converted.
 */
#include "platform/file_mtime.hpp"

#include <windows.h>

#include "util/dates.hpp"
#include "util/Exception.hpp"

namespace qarv {

std::optional<double> FileModificationDate(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA info{};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &info)) return std::nullopt;
    FILETIME local{};
    SYSTEMTIME parts{};
    // The stored time is UTC, so it is shifted to local time before the split into fields.
    if (!FileTimeToLocalFileTime(&info.ftLastWriteTime, &local) || !FileTimeToSystemTime(&local, &parts))
        return std::nullopt;
    DateParts date;
    date.Year = parts.wYear;
    date.Month = parts.wMonth;
    date.Day = parts.wDay;
    date.Hour = parts.wHour;
    date.Minute = parts.wMinute;
    date.Second = parts.wSecond;
    date.Millisecond = parts.wMilliseconds;
    try {
        return EncodeDateTime(date);
    } catch (const EConvertError&) {
        return std::nullopt;
    }
}

}  // namespace qarv
