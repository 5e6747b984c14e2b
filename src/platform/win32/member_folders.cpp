#include "platform/member_folders.hpp"

#include <windows.h>

#include "platform/system_error.hpp"
#include "platform/win32/wide_text.hpp"
#include "util/paths.hpp"

namespace qarv::platform {

namespace {

// Windows has no descriptor-relative creation in its documented API: each
// level is made (when `make` says so) by its path, then its attributes are
// read without following it, and a reparse point (a symbolic link, a
// junction, a mount point) is refused before anything below it is touched.
Outcome<> EnterFoldersBelow(const std::string& root, std::string_view folders, bool make) {
    std::string path = AddBackSlash(root);
    for (std::size_t start = 0; start < folders.size();) {
        const std::size_t end = std::min(folders.find(PathDelim, start), folders.size());
        path.append(folders.substr(start, end - start));
        const std::string level(folders.substr(0, end));
        const std::wstring wide = WideText(path);
        if (make && !CreateDirectoryW(wide.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            return Outcome<>::Failure(level + ": " + LastSystemErrorText());
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) return Outcome<>::Failure(level + ": " + LastSystemErrorText());
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
            return Outcome<>::Failure(level + ": A symbolic link or junction is in the way");
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return Outcome<>::Failure(level + ": Not a directory");
        path.push_back(PathDelim);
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
