#include "platform/files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>

#include "platform/system_error.hpp"

namespace qarv::platform {

// Follows links: a link to a file counts, a dangling one does not. Devices and pipes count too.
bool FileExists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Looks at the link itself, so a dangling link takes the name although FileExists denies it.
bool NameTaken(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

// Device and inode together identify a file, so hard and symbolic links to it match; a missing
// path gives false even against itself.
bool SameFile(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

std::vector<std::string> FileNamesIn(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    // A folder that cannot be opened looks the same to the caller as an empty one.
    if (dir == nullptr) return names;
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    closedir(dir);
    return names;
}

bool FolderHoldsNothing(const std::string& folder) {
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) return false;
    bool empty = true;
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        empty = false;
        break;
    }
    closedir(dir);
    return empty;
}

// Also false when the folder already exists or its parent is missing.
bool CreateDir(const std::string& path) { return mkdir(path.c_str(), 0777) == 0; }

Outcome<> IsReplaceableTarget(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) return Outcome<>::Success();
        return Outcome<>::Failure(LastSystemErrorText());
    }
    if (S_ISREG(info.st_mode)) return Outcome<>::Success();
    if (S_ISLNK(info.st_mode)) return Outcome<>::Failure("A symbolic link of that name is in the way");
    if (S_ISDIR(info.st_mode)) {
        // lstat succeeded and left no error, so errno is set to give the text its reason.
        errno = EISDIR;
        return Outcome<>::Failure(LastSystemErrorText());
    }
    return Outcome<>::Failure("Not a regular file");
}

TargetLook LookAtTarget(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) == 0) {
        if (S_ISREG(info.st_mode)) return {true, Outcome<>::Success()};
    } else if (errno == ENOENT) {
        return {false, Outcome<>::Success()};
    }
    // Something else is there: the rare case, told apart by the two tests.
    return {FileExists(path), IsReplaceableTarget(path)};
}

// A rename is durable once its folder is synced (SyncDirectory); there is no
// write-through form of the call itself.
Outcome<> MoveReplacing(const std::string& from, const std::string& to) {
    if (std::rename(from.c_str(), to.c_str()) == 0) return Outcome<>::Success();
    return Outcome<>::Failure(LastSystemErrorText());
}

Outcome<> MoveToFreeName(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return Outcome<>::Success();
    // These two mean the flag is not supported here; anything else, such as EEXIST for a taken
    // name, is final.
    if (errno != EINVAL && errno != ENOSYS) return Outcome<>::Failure(LastSystemErrorText());
#endif
    // No atomic form on this file system: look first. The names are the
    // caller's own in its output folder, so nobody else races for them.
    struct stat info {};
    if (lstat(to.c_str(), &info) == 0) {
        errno = EEXIST;
    } else if (errno == ENOENT && std::rename(from.c_str(), to.c_str()) == 0) {
        return Outcome<>::Success();
    }
    return Outcome<>::Failure(LastSystemErrorText());
}

Outcome<> MakeExecutable(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || ::chmod(path.c_str(), (info.st_mode & 07777) | S_IXUSR | S_IXGRP | S_IXOTH) != 0)
        return Outcome<>::Failure(LastSystemErrorText());
    return Outcome<>::Success();
}

Outcome<> SyncDirectory(const std::string& dir) {
    const int fd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Outcome<>::Failure(LastSystemErrorText());
    const int result = fsync(fd);
    // Some file systems cannot sync a folder at all; their entries are as durable as they get.
    const bool synced = result == 0 || errno == EINVAL || errno == ENOTSUP;
    // The text is built before close, which may change errno.
    Outcome<> outcome = synced ? Outcome<>::Success() : Outcome<>::Failure(LastSystemErrorText());
    close(fd);
    return outcome;
}

// Removes a link itself, not its target, and fails on a folder.
bool RemoveFile(const std::string& path) noexcept { return unlink(path.c_str()) == 0; }

// Its creator holds an flock on it while it writes; the lock is taken here
// only when no one holds it, and held until the name is gone.
bool RemoveFileNoOneWrites(const std::string& path) noexcept {
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const bool removed = flock(fd, LOCK_EX | LOCK_NB) == 0 && unlink(path.c_str()) == 0;
    close(fd);
    return removed;
}

}  // namespace qarv::platform
