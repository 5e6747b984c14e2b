/*
 * Implements a stream over a POSIX descriptor in which offset zero is a chosen origin inside the
 * file. The constructor either yields an open regular file positioned at that origin or throws, so
 * the other methods use the descriptor unchecked. Reads, writes and seeks move the kernel's file
 * offset and mirror it in FPosition, counted from the origin.
 */
#include "platform/TFileStream.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/dos_time.hpp"

namespace qarv {
namespace {

int Fd(std::intptr_t handle) noexcept { return static_cast<int>(handle); }

// Opens an existing regular file for reading. O_NONBLOCK keeps a FIFO at the
// path from blocking the open; it is refused by the type check right after.
int OpenReadShared(const std::string& fileName) {
    const int fd = open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat info {};
    // F_SETFL with 0 drops O_NONBLOCK again once the type is known, so it does not stay set for
    // later reads.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || fcntl(fd, F_SETFL, 0) != 0) {
        close(fd);
        // Set after close, which may change errno itself; a folder at the path thus reports
        // EINVAL.
        errno = EINVAL;
        return -1;
    }
    return fd;
}

// O_NOFOLLOW: a symbolic link planted at the target, dangling or not, makes
// the open fail instead of writing wherever it points.
int CreateExclusive(const std::string& fileName) {
    // A regular file already at the path is opened and emptied; mode 0644, less the umask, applies
    // only to a newly made one.
    const int fd = open(fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) return -1;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || fcntl(fd, F_SETFL, 0) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

TFileStream::TFileStream(const std::string& fileName, TFileMode mode, std::int64_t origin)
    : FFileName(fileName), FOrigin(origin < 0 ? 0 : origin) {
    const int fd = mode == TFileMode::CreateExclusive ? CreateExclusive(fileName) : OpenReadShared(fileName);
    if (fd < 0) {
        if (mode == TFileMode::CreateExclusive) throw EFCreateError("Cannot create file \"" + fileName + "\"");
        throw EFOpenError("Cannot open file \"" + fileName + "\"");
    }
    FHandle = fd;
    if (FOrigin != 0 && lseek(fd, static_cast<off_t>(FOrigin), SEEK_SET) < 0) {
        // The destructor does not run when the constructor throws, so the descriptor is closed
        // here.
        close(fd);
        throw EFOpenError("Cannot open file \"" + fileName + "\"");
    }
}

TFileStream::~TFileStream() { close(Fd(FHandle)); }

// Loops because one read may return fewer bytes than asked. End of file and errors both end the
// loop, so a result below count does not tell which happened.
std::size_t TFileStream::Read(void* buffer, std::size_t count) {
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = read(Fd(FHandle), out + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    FPosition += static_cast<std::int64_t>(done);
    return done;
}

std::size_t TFileStream::Write(const void* buffer, std::size_t count) {
    const auto* in = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = write(Fd(FHandle), in + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    // Bytes written before a failure still count, as the kernel offset moved past them too.
    FPosition += static_cast<std::int64_t>(done);
    return done;
}

// With an origin of 512, Seek(10) moves the kernel offset to 522 and sets FPosition to 10. A
// failed seek leaves FPosition unchanged.
bool TFileStream::Seek(std::int64_t offset) {
    if (offset < 0) return false;
    const off_t result = lseek(Fd(FHandle), static_cast<off_t>(FOrigin + offset), SEEK_SET);
    if (result < 0) return false;
    FPosition = static_cast<std::int64_t>(result) - FOrigin;
    return true;
}

std::int64_t TFileStream::Size() const {
    struct stat info {};
    if (fstat(Fd(FHandle), &info) != 0) return -1;
    // A 1000-byte file with origin 1200 gives 0, not -200; -1 is kept for a failed fstat.
    const auto size = static_cast<std::int64_t>(info.st_size) - FOrigin;
    return size < 0 ? 0 : size;
}

std::optional<std::uint32_t> TFileStream::LastWriteDosDateTime() const {
    struct stat info {};
    if (fstat(Fd(FHandle), &info) != 0) return std::nullopt;
    return platform::TimeToDosDateTime(info.st_mtime);
}

bool TFileStream::SetLastWriteDosDateTime(std::uint32_t packed) {
    const std::optional<std::time_t> time = platform::DosDateTimeToTime(packed);
    if (!time) return false;
    // Only the last-write time changes, as SetFileTime with the other two
    // times left out does.
    struct timespec times[2] {};
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = *time;
    return futimens(Fd(FHandle), times) == 0;
}

}  // namespace qarv
