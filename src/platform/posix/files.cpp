#include "platform/files.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/system_error.hpp"

namespace qarv::platform {

bool FileExists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool CreateDir(const std::string& path) { return mkdir(path.c_str(), 0777) == 0; }

bool IsReplaceableTarget(const std::string& path, std::string& reason) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) return true;
        reason = LastSystemErrorText();
        return false;
    }
    if (S_ISREG(info.st_mode)) return true;
    if (S_ISLNK(info.st_mode)) {
        reason = "A symbolic link of that name is in the way";
    } else if (S_ISDIR(info.st_mode)) {
        errno = EISDIR;
        reason = LastSystemErrorText();
    } else {
        reason = "Not a regular file";
    }
    return false;
}

bool MoveFileReplacing(const std::string& from, const std::string& to, std::string& reason) {
    if (std::rename(from.c_str(), to.c_str()) == 0) return true;
    reason = LastSystemErrorText();
    return false;
}


}  // namespace qarv::platform
