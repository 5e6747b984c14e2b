/*
 * Reads size and last write time through an open stream's own handle, so no path is looked up
 * again.
 */
#include "platform/file_state.hpp"

#include <windows.h>
#include <errno.h>
#include <io.h>

namespace qarv::platform {

std::optional<TFileState> OpenFileState(std::FILE* file) noexcept {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    BY_HANDLE_FILE_INFORMATION info{};
    if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &info)) {
        errno = EIO;
        return std::nullopt;
    }
    // Widened before the shift, since shifting 32 bits by 32 is undefined: high 1, low 5 gives
    // 4294967301.
    const auto join = [](DWORD high, DWORD low) {
        return static_cast<std::int64_t>((static_cast<std::uint64_t>(high) << 32) | low);
    };
    return TFileState{join(info.nFileSizeHigh, info.nFileSizeLow),
                      join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime)};
}

}  // namespace qarv::platform
