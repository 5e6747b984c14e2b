#include "platform/output_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/interrupt_cleanup.hpp"
#include "platform/system_error.hpp"

namespace qarv::platform {

Outcome<OutputLock::State> OutputLock::Acquire(const std::string& path) {
    // A holder removes the file before it lets go: a lock taken on a file
    // that is no longer the one at `path` protects nothing, so it is taken
    // again on the file that is there now.
    for (;;) {
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0) return Outcome<State>::Failure(LastSystemErrorText());
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            Outcome<State> failed = Outcome<State>::Failure(LastSystemErrorText());
            close(fd);
            if (error == EWOULDBLOCK) return State::Busy;
            return failed;
        }
        struct stat held {};
        struct stat named {};
        if (fstat(fd, &held) == 0 && stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
            const InterruptGuard guard;
            path_ = path;
            handle_ = fd;
            slot_ = RegisterTemporaryFile(path_);
            return State::Held;
        }
        close(fd);
    }
}

OutputLock::~OutputLock() {
    if (handle_ < 0) return;
    (void)unlink(path_.c_str());
    UnregisterTemporaryFile(slot_);
    close(static_cast<int>(handle_));
}

}  // namespace qarv::platform
