/*
 * Takes size and modification time, in nanoseconds since the epoch, from the open stream's
 * descriptor, so renaming the path meanwhile changes nothing.
 */
#include "platform/file_state.hpp"

#include <sys/stat.h>

namespace qarv::platform {

std::optional<TFileState> OpenFileState(std::FILE* file) noexcept {
    struct stat info {};
    if (::fstat(::fileno(file), &info) != 0) return std::nullopt;
    return TFileState{static_cast<std::int64_t>(info.st_size),
                      static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

}  // namespace qarv::platform
