#include "platform/files.hpp"

#include <windows.h>

#include <string_view>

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

namespace {

// The volume and file number of what `path` leads to; false when it cannot
// be opened. Opening for no access reads the identity without a share conflict.
bool FileIdentity(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
    const HANDLE handle = CreateFileW(WideText(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool known = GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    return known;
}

}  // namespace

bool SameFile(const std::string& a, const std::string& b) {
    BY_HANDLE_FILE_INFORMATION first{};
    BY_HANDLE_FILE_INFORMATION second{};
    return FileIdentity(a, first) && FileIdentity(b, second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}

std::vector<std::string> FileNamesIn(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found{};
    // "C:" + "*" is the current folder of drive C, as "C:" names it.
    const HANDLE search = FindFirstFileExW(WideText(folder + "*").c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::string name = Utf8Text(found.cFileName);
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

bool FolderHoldsNothing(const std::string& folder) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileExW(WideText(folder + "*").c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return false;
    bool empty = true;
    do {
        const std::wstring_view name = found.cFileName;
        if (name != L"." && name != L"..") empty = false;
    } while (empty && FindNextFileW(search, &found));
    FindClose(search);
    return empty;
}

bool CreateDir(const std::string& path) { return CreateDirectoryW(WideText(path).c_str(), nullptr) != 0; }

Outcome<> IsReplaceableTarget(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(WideText(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return Outcome<>::Success();
        return Outcome<>::Failure(LastSystemErrorText());
    }
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return Outcome<>::Failure("A symbolic link of that name is in the way");
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return Outcome<>::Failure("Is a directory");
    }
    return Outcome<>::Success();
}

TargetLook LookAtTarget(const std::string& path) { return {FileExists(path), IsReplaceableTarget(path)}; }

Outcome<> MoveReplacing(const std::string& from, const std::string& to) {
    if (MoveFileExW(WideText(from).c_str(), WideText(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return Outcome<>::Success();
    return Outcome<>::Failure(LastSystemErrorText());
}

Outcome<> MoveToFreeName(const std::string& from, const std::string& to) {
    if (MoveFileExW(WideText(from).c_str(), WideText(to).c_str(), MOVEFILE_WRITE_THROUGH)) return Outcome<>::Success();
    return Outcome<>::Failure(LastSystemErrorText());
}

// Every move is written through, which makes the folder's entries durable
// with it; a folder cannot be flushed by itself.
Outcome<> SyncDirectory(const std::string&) { return Outcome<>::Success(); }

Outcome<> MakeExecutable(const std::string&) { return Outcome<>::Success(); }

bool RemoveFile(const std::string& path) noexcept { return DeleteFileW(WideText(path).c_str()) != 0; }

// Its creator's handle shares nothing but deletion: an open that shares
// nothing fails while it is open, and once it succeeds, the file goes when
// this handle closes.
bool RemoveFileNoOneWrites(const std::string& path) noexcept {
    const HANDLE handle = CreateFileW(WideText(path).c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    CloseHandle(handle);
    return true;
}

}  // namespace qarv::platform
