#include "platform/embedded_program.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace qarv::platform {
namespace {

// Newer kernels make a memory file executable only when asked (and older
// ones refuse the flag they do not know).
constexpr unsigned kMemoryFileExecutable = 0x0010U;  // MFD_EXEC

int MemoryFileOf(std::span<const std::uint8_t> image, const char* name) {
    int file = ::memfd_create(name, MFD_CLOEXEC | kMemoryFileExecutable);
    if (file < 0 && errno == EINVAL) file = ::memfd_create(name, MFD_CLOEXEC);
    if (file < 0) return -1;
    for (std::size_t done = 0; done < image.size();) {
        const ssize_t written = ::write(file, image.data() + done, image.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            ::close(file);
            return -1;
        }
        done += static_cast<std::size_t>(written);
    }
    return file;
}

// In the child between fork and exec: only calls that are safe there.
[[noreturn]] void BecomeHelper(int image, int channel, const char* name) {
    // Either may sit where the helper's standard descriptors or its channel
    // go (this program started with some of them closed): both move above
    // those first.
    constexpr int kAbove = 10;
    image = ::fcntl(image, F_DUPFD_CLOEXEC, kAbove);
    channel = ::fcntl(channel, F_DUPFD_CLOEXEC, kAbove);
    if (image < 0 || channel < 0) ::_exit(127);
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0)
        for (const int fd : {0, 1, 2}) ::dup2(null, fd);
    if (null > 3) ::close(null);
    if (::dup2(channel, 3) < 0) ::_exit(127);
    // The helper starts as a program should, whatever this one changed.
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    for (const int sig : {SIGPIPE, SIGCHLD, SIGINT, SIGTERM, SIGHUP}) ::sigaction(sig, &defaults, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    char* const argv[] = {const_cast<char*>(name), nullptr};
    ::fexecve(image, argv, environ);
    ::_exit(127);
}

}  // namespace

HelperProgram::~HelperProgram() { Finish(); }

bool HelperProgram::Send(std::span<const std::uint8_t> bytes) noexcept {
    if (channel_ < 0) return false;
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t sent = ::send(channel_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        done += static_cast<std::size_t>(sent);
    }
    return true;
}

int HelperProgram::Receive(int timeoutMs) noexcept {
    if (channel_ < 0) return kChannelClosed;
    pollfd wait{channel_, POLLIN, 0};
    for (;;) {
        const int ready = ::poll(&wait, 1, timeoutMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return kChannelClosed;
        if (ready == 0) return kChannelEmpty;
        std::uint8_t byte = 0;
        const ssize_t got = ::recv(channel_, &byte, 1, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got == 1) return byte;
        return kChannelClosed;
    }
}

void HelperProgram::Finish() noexcept {
    if (channel_ >= 0) ::close(channel_);
    channel_ = -1;
    if (process_ <= 0) return;
    const auto pid = static_cast<pid_t>(process_);
    process_ = 0;
    // A helper ends as soon as it sees the channel closed; one that hangs
    // (a display that stopped answering) must not keep this program waiting.
    constexpr int kGraceSteps = 100;  // of 50 ms: 5 seconds
    for (int step = 0; step < kGraceSteps; ++step) {
        const pid_t ended = ::waitpid(pid, nullptr, WNOHANG);
        if (ended == pid || (ended < 0 && errno != EINTR)) return;
        ::usleep(50000);
    }
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

void HelperProgram::Stop() noexcept {
    if (process_ > 0) ::kill(static_cast<pid_t>(process_), SIGKILL);
    Finish();
}

std::unique_ptr<HelperProgram> StartHelperProgram(std::span<const std::uint8_t> image, const char* name) {
    const int file = MemoryFileOf(image, name);
    if (file < 0) return nullptr;
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        ::close(file);
        return nullptr;
    }
    // No handler of this program may run in the child before its exec: an
    // interrupt's clean-up there would be this program's.
    sigset_t all, previous;
    sigfillset(&all);
    ::sigprocmask(SIG_SETMASK, &all, &previous);
    const pid_t child = ::fork();
    if (child == 0) BecomeHelper(file, ends[1], name);
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    ::close(file);
    ::close(ends[1]);
    if (child < 0) {
        ::close(ends[0]);
        return nullptr;
    }
    return std::make_unique<HelperProgram>(child, ends[0]);
}

}  // namespace qarv::platform
