#include "platform/files.hpp"

#include <windows.h>

#include "platform/system_error.hpp"
#include "platform/win32/wide_text.hpp"

namespace qarv::platform {

bool FileExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(WideText(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool DirectoryExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(WideText(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The attributes of a symbolic link are its own: a dangling one counts too.
bool NameTaken(const std::string& path) {
    return GetFileAttributesW(WideText(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool CreateDir(const std::string& path) { return CreateDirectoryW(WideText(path).c_str(), nullptr) != 0; }

bool IsReplaceableTarget(const std::string& path, std::string& reason) {
    const DWORD attributes = GetFileAttributesW(WideText(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return true;
        reason = LastSystemErrorText();
        return false;
    }
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        reason = "A symbolic link of that name is in the way";
        return false;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        reason = "Is a directory";
        return false;
    }
    return true;
}

bool MoveReplacing(const std::string& from, const std::string& to, std::string& reason) {
    if (MoveFileExW(WideText(from).c_str(), WideText(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    reason = LastSystemErrorText();
    return false;
}

bool MoveToFreeName(const std::string& from, const std::string& to, std::string& reason) {
    if (MoveFileExW(WideText(from).c_str(), WideText(to).c_str(), MOVEFILE_WRITE_THROUGH)) return true;
    reason = LastSystemErrorText();
    return false;
}

// Every move is written through, which makes the folder's entries durable
// with it; a folder cannot be flushed by itself.
bool SyncDirectory(const std::string&, std::string&) { return true; }

bool RemoveFile(const std::string& path) noexcept { return DeleteFileW(WideText(path).c_str()) != 0; }

}  // namespace qarv::platform
