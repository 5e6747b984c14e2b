#include "platform/folder_removal.hpp"

#include <windows.h>

#include <vector>

#include "platform/win32/wide_text.hpp"

namespace qarv::platform {
namespace {

// An installer's helper may still hold a file for a moment after the
// installer ends (a virus scanner may too): tried again this long.
constexpr DWORD kRetryMilliseconds = 5000;
constexpr DWORD kRetryPause = 250;

std::wstring WithoutTrailingDelimiter(std::wstring path) {
    while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
    return path;
}

// Removes what it can below and at `path`; what is left (in use) is added
// to `left`, files before their folders. A link or junction is removed as
// itself, never entered.
void RemoveTree(const std::wstring& path, std::vector<std::wstring>* left) {
    WIN32_FIND_DATAW entry{};
    const HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring child = path + L"\\" + name;
            const bool folder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            const bool link = (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
            // A read-only file cannot be deleted as it is.
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
                SetFileAttributesW(child.c_str(), entry.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY);
            if (folder && !link) {
                RemoveTree(child, left);
            } else if (!(folder ? RemoveDirectoryW(child.c_str()) : DeleteFileW(child.c_str())) && left) {
                left->push_back(child);
            }
        } while (FindNextFileW(find, &entry));
        FindClose(find);
    }
    if (!RemoveDirectoryW(path.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND &&
        GetLastError() != ERROR_PATH_NOT_FOUND && left)
        left->push_back(path);
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

bool RemoveFolderTree(const std::string& path) {
    const std::wstring folder = WithoutTrailingDelimiter(WideText(path));
    const DWORD start = GetTickCount();
    RemoveTree(folder, nullptr);
    while (Exists(folder) && GetTickCount() - start < kRetryMilliseconds) {
        Sleep(kRetryPause);
        RemoveTree(folder, nullptr);
    }
    if (!Exists(folder)) return true;
    // Still in use: left to the next restart, which needs administrator
    // rights; without them the rest simply stays.
    std::vector<std::wstring> left;
    RemoveTree(folder, &left);
    for (const std::wstring& rest : left) MoveFileExW(rest.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    return !Exists(folder);
}

}  // namespace qarv::platform
