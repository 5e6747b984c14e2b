#include "platform/member_folders.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/system_error.hpp"
#include "util/paths.hpp"

namespace qarv::platform {
namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) noexcept : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    void Reset(int fd) noexcept {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    [[nodiscard]] int Get() const noexcept { return fd_; }

private:
    int fd_;
};

Outcome<> LevelFailure(std::string_view level, const std::string& reason) {
    return Outcome<>::Failure(std::string(level) + ": " + reason);
}

// Enters each level of `folders` below `root` from the one above it, making
// it first when `make` says so.
Outcome<> EnterFoldersBelow(const std::string& root, std::string_view folders, bool make) {
    Descriptor current(::open(root.empty() ? "." : root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (current.Get() < 0) return Outcome<>::Failure(LastSystemErrorText());
    for (std::size_t start = 0; start < folders.size();) {
        const std::size_t end = std::min(folders.find(PathDelim, start), folders.size());
        const std::string part(folders.substr(start, end - start));
        const std::string_view level = folders.substr(0, end);
        if (make && ::mkdirat(current.Get(), part.c_str(), 0777) != 0 && errno != EEXIST)
            return LevelFailure(level, LastSystemErrorText());
        const int next = ::openat(current.Get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            // O_DIRECTORY with O_NOFOLLOW answers ENOTDIR or ELOOP for a link;
            // the link itself tells which it is.
            const std::string reason = LastSystemErrorText();
            struct stat info {};
            if (::fstatat(current.Get(), part.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode))
                return LevelFailure(level, "A symbolic link is in the way");
            return LevelFailure(level, reason);
        }
        current.Reset(next);
        start = end + 1;
    }
    return Outcome<>::Success();
}

}  // namespace

Outcome<> MakeFoldersBelow(const std::string& root, std::string_view folders) {
    return EnterFoldersBelow(root, folders, true);
}

bool FoldersBelowExist(const std::string& root, std::string_view folders) {
    return static_cast<bool>(EnterFoldersBelow(root, folders, false));
}

}  // namespace qarv::platform
