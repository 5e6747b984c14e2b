// The POSIX side of TFileStream: file descriptors.
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_handle.hpp"
#include "platform/files.hpp"
#include "platform/posix/dos_time.hpp"
#include "platform/system_error.hpp"
#include "util/Exception.hpp"
#include "util/dates.hpp"

namespace qarv::platform::detail {
namespace {

int Fd(std::intptr_t handle) noexcept { return static_cast<int>(handle); }

constexpr const char* kNotARegularFile = "Not a regular file";

std::optional<double> LocalDate(std::time_t time, int millisecond) {
    std::tm local{};
    if (localtime_r(&time, &local) == nullptr) return std::nullopt;
    DateParts parts;
    parts.Year = local.tm_year + 1900;
    parts.Month = local.tm_mon + 1;
    parts.Day = local.tm_mday;
    parts.Hour = local.tm_hour;
    parts.Minute = local.tm_min;
    // A leap second shows as second 60; the file date has no room for it.
    parts.Second = local.tm_sec > 59 ? 59 : local.tm_sec;
    parts.Millisecond = millisecond;
    try {
        return EncodeDateTime(parts);
    } catch (const EConvertError&) {
        return std::nullopt;  // a year outside 1 to 9999
    }
}

// O_NONBLOCK keeps a FIFO at the path from blocking the open; only regular
// files pass the type check right after it. A created file gets what the
// umask leaves of read and write for all, as any program's output does.
int OpenRegular(const std::string& fileName, int flags, std::string& reason) {
    // A file this open creates is a new regular file: no FIFO to block on,
    // nothing to check (two system calls less for every member extracted).
    const bool creates = (flags & O_CREAT) != 0 && (flags & O_EXCL) != 0;
    const int fd = open(fileName.c_str(), flags | O_CLOEXEC | (creates ? 0 : O_NONBLOCK), 0666);
    if (fd < 0) {
        reason = LastSystemErrorText();
        return -1;
    }
    if (creates) return fd;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || fcntl(fd, F_SETFL, 0) != 0) {
        reason = kNotARegularFile;
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

Outcome<std::intptr_t> OpenHandle(const std::string& fileName, FileMode mode) {
    std::string reason = "Unknown open mode";
    std::intptr_t handle = kNoHandle;
    switch (mode) {
        case FileMode::OpenReadShared:
        case FileMode::OpenReadDenyWrite: handle = OpenRegular(fileName, O_RDONLY, reason); break;
        // O_NOFOLLOW: a symbolic link planted at the target, dangling or not,
        // makes the open fail instead of writing wherever it points.
        // O_EXCL refuses anything at the path, a link included.
        case FileMode::CreateNew:
        case FileMode::CreateNewFinal: handle = OpenRegular(fileName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, reason); break;
    }
    // A new file stays locked while its creator writes it, so that a later
    // run tidying up after a killed one (RemoveFileNoOneWrites) leaves it
    // alone. The system drops the lock when the creator ends.
    if (mode == FileMode::CreateNew && handle != kNoHandle) (void)flock(Fd(handle), LOCK_EX | LOCK_NB);
    if (handle == kNoHandle) return Outcome<std::intptr_t>::Failure(reason);
    return handle;
}

Outcome<std::size_t> ReadHandle(std::intptr_t handle, void* buffer, std::size_t count) {
    auto* out = static_cast<char*>(buffer);
    std::size_t got = 0;
    while (got < count) {
        const ssize_t n = read(Fd(handle), out + got, count - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            return Outcome<std::size_t>::Failure(LastSystemErrorText());
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

Outcome<std::size_t> ReadHandleAt(std::intptr_t handle, std::int64_t offset, void* buffer, std::size_t count) {
    auto* out = static_cast<char*>(buffer);
    std::size_t got = 0;
    while (got < count) {
        const ssize_t n = pread(Fd(handle), out + got, count - got, static_cast<off_t>(offset + static_cast<std::int64_t>(got)));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Outcome<std::size_t>::Failure(LastSystemErrorText());
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

Outcome<> WriteHandle(std::intptr_t handle, const void* buffer, std::size_t count) {
    const auto* in = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = write(Fd(handle), in + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that takes nothing without an error is a full medium.
            if (n == 0) errno = ENOSPC;
            return Outcome<>::Failure(LastSystemErrorText());
        }
        done += static_cast<std::size_t>(n);
    }
    return Outcome<>::Success();
}

bool SeekHandle(std::intptr_t handle, std::int64_t offset) {
    return offset >= 0 && lseek(Fd(handle), static_cast<off_t>(offset), SEEK_SET) >= 0;
}

std::int64_t HandleSize(std::intptr_t handle) {
    struct stat info {};
    if (fstat(Fd(handle), &info) != 0) return -1;
    return static_cast<std::int64_t>(info.st_size);
}

Outcome<> SyncHandle(std::intptr_t handle) {
    int result = 0;
    do {
        result = fsync(Fd(handle));
    } while (result != 0 && errno == EINTR);
    if (result == 0) return Outcome<>::Success();
    return Outcome<>::Failure(LastSystemErrorText());
}

Outcome<> CloseHandle(std::intptr_t handle) {
    // Not retried on EINTR: the descriptor is released either way on Linux.
    if (close(Fd(handle)) == 0) return Outcome<>::Success();
    return Outcome<>::Failure(LastSystemErrorText());
}

std::optional<std::uint32_t> HandleDosDateTime(std::intptr_t handle) {
    struct stat info {};
    if (fstat(Fd(handle), &info) != 0) return std::nullopt;
    return TimeToDosDateTime(info.st_mtime);
}

std::optional<FileState> HandleState(std::intptr_t handle) {
    struct stat info {};
    if (fstat(Fd(handle), &info) != 0) return std::nullopt;
    return FileState{static_cast<std::int64_t>(info.st_size),
                     static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

std::optional<double> HandleLastWriteDate(std::intptr_t handle) {
    struct stat info {};
    if (fstat(Fd(handle), &info) != 0) return std::nullopt;
    return LocalDate(info.st_mtim.tv_sec, static_cast<int>(info.st_mtim.tv_nsec / 1'000'000));
}

bool SetHandleDosDateTime(std::intptr_t handle, std::uint32_t packed) {
    const std::optional<std::time_t> time = DosDateTimeToTime(packed);
    if (!time) return false;
    // Only the last-write time changes, as SetFileTime with the other two
    // times left out does.
    struct timespec times[2] {};
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = *time;
    return futimens(Fd(handle), times) == 0;
}

}  // namespace qarv::platform::detail

namespace qarv::platform {

std::optional<double> FileDateOfUnixTime(std::int64_t unixSeconds) {
    return detail::LocalDate(static_cast<std::time_t>(unixSeconds), 0);
}

}  // namespace qarv::platform
