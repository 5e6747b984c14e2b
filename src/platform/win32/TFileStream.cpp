/*
 * Reads and writes one disk file through a Win32 handle that the constructor opens and the
 * destructor closes. Callers' offsets and sizes count from FOrigin, so a stream can begin partway
 * into a file: opening and Seek add the origin to reach the system's offset, and Size takes it
 * off. Read and Write let the system's file pointer advance and add the same amount to FPosition.
 * Once the stream is open, failures show as short counts, false, -1 or an empty optional, not as
 * exceptions.
 */
#include "platform/TFileStream.hpp"

#include <windows.h>

namespace qarv {
namespace {

HANDLE H(std::intptr_t handle) noexcept { return reinterpret_cast<HANDLE>(handle); }

// Only disk files: a device name (CON, COM1, ...) given as a volume is refused.
HANDLE OpenReadShared(const std::string& fileName) {
    const HANDLE handle = CreateFileA(fileName.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        return INVALID_HANDLE_VALUE;
    }
    return handle;
}

// FILE_FLAG_OPEN_REPARSE_POINT opens a symbolic link or junction itself
// instead of its target; one found at the path is refused before anything
// is truncated. Truncation therefore happens after the check, not through
// CREATE_ALWAYS.
HANDLE CreateExclusive(const std::string& fileName) {
    // Sharing is 0, so nobody else can open the file while this handle lives. OPEN_ALWAYS keeps
    // the content of an existing file until the checks below have passed.
    const HANDLE handle = CreateFileA(fileName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return handle;
    BY_HANDLE_FILE_INFORMATION info{};
    // The new handle's pointer is still at 0, so SetEndOfFile, reached only after both checks,
    // empties an existing file.
    if (!GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0 ||
        !SetEndOfFile(handle)) {
        CloseHandle(handle);
        return INVALID_HANDLE_VALUE;
    }
    return handle;
}

}  // namespace

TFileStream::TFileStream(const std::string& fileName, TFileMode mode, std::int64_t origin)
    : FFileName(fileName), FOrigin(origin < 0 ? 0 : origin) {
    const HANDLE handle = mode == TFileMode::CreateExclusive ? CreateExclusive(fileName) : OpenReadShared(fileName);
    if (handle == INVALID_HANDLE_VALUE) {
        if (mode == TFileMode::CreateExclusive) throw EFCreateError("Cannot create file \"" + fileName + "\"");
        throw EFOpenError("Cannot open file \"" + fileName + "\"");
    }
    FHandle = reinterpret_cast<std::intptr_t>(handle);
    LARGE_INTEGER start{};
    start.QuadPart = FOrigin;
    // A throwing constructor never runs the destructor, so the handle is closed here. An origin
    // beyond the end of the file is no error: the system accepts such a position.
    if (FOrigin != 0 && !SetFilePointerEx(handle, start, nullptr, FILE_BEGIN)) {
        CloseHandle(handle);
        throw EFOpenError("Cannot open file \"" + fileName + "\"");
    }
}

TFileStream::~TFileStream() { CloseHandle(H(FHandle)); }

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        // ReadFile counts in a DWORD, so large requests go in pieces: 0x50000000 bytes become
        // 0x40000000 and then 0x10000000.
        const DWORD ask = count - done > 0x40000000u ? 0x40000000u : static_cast<DWORD>(count - done);
        DWORD got = 0;
        // An error and the end of the file both end the loop; the caller sees just a short count.
        if (!ReadFile(H(FHandle), out + done, ask, &got, nullptr) || got == 0) break;
        done += got;
    }
    FPosition += static_cast<std::int64_t>(done);
    return done;
}

std::size_t TFileStream::Write(const void* buffer, std::size_t count) {
    const auto* in = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const DWORD ask = count - done > 0x40000000u ? 0x40000000u : static_cast<DWORD>(count - done);
        DWORD put = 0;
        if (!WriteFile(H(FHandle), in + done, ask, &put, nullptr) || put == 0) break;
        done += put;
    }
    FPosition += static_cast<std::int64_t>(done);
    return done;
}

bool TFileStream::Seek(std::int64_t offset) {
    if (offset < 0) return false;
    LARGE_INTEGER distance{}, result{};
    distance.QuadPart = FOrigin + offset;
    if (!SetFilePointerEx(H(FHandle), distance, &result, FILE_BEGIN)) return false;
    // Taken from the position the system reports, and left unchanged when the move fails.
    FPosition = result.QuadPart - FOrigin;
    return true;
}

std::int64_t TFileStream::Size() const {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(H(FHandle), &size)) return -1;
    // With an origin of 100, a file of 150 bytes has size 50 and one of 80 bytes has size 0.
    return size.QuadPart > FOrigin ? size.QuadPart - FOrigin : 0;
}

std::optional<std::uint32_t> TFileStream::LastWriteDosDateTime() const {
    FILETIME utc{}, local{};
    WORD date = 0, time = 0;
    if (!GetFileTime(H(FHandle), nullptr, nullptr, &utc) || !FileTimeToLocalFileTime(&utc, &local) ||
        !FileTimeToDosDateTime(&local, &date, &time))
        return std::nullopt;
    return static_cast<std::uint32_t>(date) << 16 | time;
}

bool TFileStream::SetLastWriteDosDateTime(std::uint32_t packed) {
    FILETIME local{}, utc{};
    // Undoes LastWriteDosDateTime step by step; the null arguments leave the creation and access
    // times as they are.
    return DosDateTimeToFileTime(static_cast<WORD>(packed >> 16), static_cast<WORD>(packed & 0xFFFF), &local) &&
           LocalFileTimeToFileTime(&local, &utc) && SetFileTime(H(FHandle), nullptr, nullptr, &utc);
}

}  // namespace qarv
